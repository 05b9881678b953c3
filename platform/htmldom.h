#pragma once

// A synchronous view of the document shown in a qm::WebBrowser.
//
// Every call asks the page and waits for its answer (well under a millisecond)
// without letting the program's own handlers run meanwhile. A call that cannot
// be answered throws qm::DomError: nothing found, several elements where one is
// expected, a property the element lacks, a handle from a page that has gone,
// a browser that has been destroyed, or a call made inside BeforeNavigate2.
//
// Name lookups match the id or name attribute, the exact spelling first and
// then ignoring letter case. Text read from innerText, value, innerHTML and
// outerHTML has CR LF line ends.
//
//   qm::HtmlDocument doc = browser->Document();
//   doc.Forms("compose").elements("To").setValue(to);
//   doc.All("plainmsg").setInnerHTML(html);
//   doc.Member("Compose").Member("PlainMsg").setValue(text);

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

class QJsonObject;

namespace qm {

class WebBrowser;
class HtmlElement;
class HtmlElementRead;

class DomError : public std::runtime_error
{
public:
    enum Kind {
        NotFound,     // no element of that name or index, no parent, no member
        Ambiguous,    // several elements where one is expected
        NoProperty,   // the element lacks the property or method (value of a div, Action of a non-form)
        Stale,        // the handle belongs to a page that is no longer shown
        NoBrowser,    // the browser is gone, or its page did not answer in time
        NotAllowed,   // called inside BeforeNavigate2, where the page cannot answer
        Script        // the page raised an error while answering
    };
    DomError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A live collection: a document's forms, its All collection (every element in
// document order) or a form's elements. Counts and items are read when asked.
class HtmlCollection
{
public:
    HtmlCollection() = default;

    int length() const;
    HtmlElement item(int index) const;              // 0-based
    HtmlElement item(const QString &name) const;
    HtmlElement operator()(int index) const;
    HtmlElement operator()(const QString &name) const;

    // Reads the given properties of every element of the collection in one
    // call, in collection order, as the element's own getters would have read
    // them at that moment. A property is one of the getters' names (Name,
    // Type, tagName, id, value, innerText, innerHTML, outerHTML, className,
    // Checked), optionally behind "parentElement." steps:
    // "parentElement.parentElement.innerText" reads it two levels up. A
    // property that cannot be read keeps its error until it is asked for
    // (HtmlElementRead::value throws it); an unknown property name throws
    // NoProperty at once.
    QList<HtmlElementRead> read(const QStringList &properties) const;

private:
    friend class HtmlDocument;
    friend class HtmlElement;
    enum class Kind { Forms, All, Elements };
    HtmlCollection(WebBrowser *browser, Kind kind, const QString &doc = {}, int handle = 0);
    QJsonObject descriptor() const;

    QPointer<WebBrowser> m_browser;
    Kind m_kind = Kind::All;
    QString m_doc;       // owner form's page, for Elements
    int m_handle = 0;    // owner form, for Elements
};

// One element of a page, held by a handle that stays valid while that page is
// shown. A default-constructed element is null; using it throws NotFound.
class HtmlElement
{
public:
    HtmlElement() = default;
    bool isNull() const { return m_handle == 0; }

    QString Name() const;        // name attribute, "" when none
    QString Type() const;        // type of a form control ("text", "checkbox", "textarea", "select-one"...), else ""
    QString tagName() const;     // upper case, e.g. "INPUT"
    QString id() const;

    QString value() const;       // controls (and other elements with a value property) only
    void setValue(const QString &text) const;
    QString innerText() const;
    QString innerHTML() const;
    void setInnerHTML(const QString &html) const;
    QString outerHTML() const;
    QString className() const;
    HtmlElement parentElement() const;   // NotFound at the top of the tree
    bool Checked() const;                // input elements only
    void setChecked(bool on) const;

    // Forms only.
    QString Action() const;              // the absolute submission address
    void setAction(const QString &action) const;
    void submit() const;                 // starts the submission: the browser is Busy() at once
    HtmlCollection elements() const;
    HtmlElement elements(const QString &name) const;
    HtmlElement elements(int index) const;

    // A named member: of a form, its control of that name (as elements(name)).
    HtmlElement Member(const QString &name) const;

    // The element's box in the browser widget's coordinates, scrolled into view first.
    QRect boundingRect() const;

    bool operator==(const HtmlElement &other) const;

    // Reads the given properties (as HtmlCollection::read names them) of each
    // of the elements in one call; the elements belong to one browser. An
    // element of a page no longer shown gives Stale for each of its
    // properties.
    static QList<HtmlElementRead> readEach(const QList<HtmlElement> &elements, const QStringList &properties);
    // Sets a property (value, innerHTML, Checked or Action) of each of the
    // elements, in order, in one call. The first element that fails stops
    // the call and its error is thrown; the elements before it keep the new
    // value, and *done (when given) holds how many they are.
    static void setEach(const QList<HtmlElement> &elements, const QString &property, const QVariant &value,
                        int *done = nullptr);

private:
    friend class HtmlDocument;
    friend class HtmlCollection;
    HtmlElement(WebBrowser *browser, const QString &doc, int handle);
    QVariant get(const char *property) const;
    void set(const char *property, const QVariant &value) const;
    QJsonObject request(const char *op) const;
    static HtmlElement fromAnswer(WebBrowser *browser, const QVariant &answer);

    QPointer<WebBrowser> m_browser;
    QString m_doc;
    int m_handle = 0;
};

// What HtmlCollection::read() took of one element: the element itself and
// its properties in the order asked for.
class HtmlElementRead
{
public:
    HtmlElement element() const { return m_element; }
    int count() const { return int(m_values.size()); }
    // The i-th property; throws the DomError that reading it gave (NotFound
    // when i is out of range).
    QVariant value(int i) const;
    QString text(int i) const;
    bool flag(int i) const;

private:
    friend class HtmlCollection;
    friend class HtmlElement;
    HtmlElement m_element;
    QList<QVariant> m_values;
};

// The document currently shown by a browser: every call works on the page
// shown at the moment of the call.
class HtmlDocument
{
public:
    HtmlDocument() = default;
    explicit HtmlDocument(WebBrowser *browser);

    HtmlCollection Forms() const;
    HtmlElement Forms(const QString &name) const;
    HtmlElement Forms(int index) const;
    HtmlCollection All() const;
    HtmlElement All(const QString &name) const;
    HtmlElement All(int index) const;
    HtmlElement body() const;
    // A named member of the document: a form (or frame, embed, object, image) of that name.
    HtmlElement Member(const QString &name) const;

private:
    QPointer<WebBrowser> m_browser;
};

} // namespace qm
