/*
 * Implements the synchronous DOM wrappers by turning each call into a JSON request with an "op"
 * field and handing it to WebBrowser::domCall, whose answer comes back as a QVariant. An element
 * travels as {h, d}: a positive handle and the page identifier it came from. A collection travels
 * as a descriptor naming the forms, the All collection or one form's elements. Each browser use
 * first checks the QPointer and throws NoBrowser once the browser is gone. Answers lacking a
 * handle throw Script. Bulk operations send every element in one request and unpack the
 * per-element results by position.
 */
#include "platform/htmldom.h"

#include "platform/webbrowser.h"
#include "platform/webbrowser_p.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qm {

namespace {

// The QPointer turns null when the WebBrowser is destroyed. Callers check it right before each
// domCall.
WebBrowser *alive(const QPointer<WebBrowser> &browser)
{
    if (!browser)
        throw DomError(DomError::NoBrowser, QStringLiteral("the browser is gone"));
    return browser.data();
}

} // namespace

DomError::DomError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

// ---------------------------------------------------------------------------

HtmlElement::HtmlElement(WebBrowser *browser, const QString &doc, int handle)
    : m_browser(browser), m_doc(doc), m_handle(handle)
{
}

// Expects a map {h, d}. A missing handle, zero or a non-map answer converts to 0 and throws
// Script, so a null element is never returned.
HtmlElement HtmlElement::fromAnswer(WebBrowser *browser, const QVariant &answer)
{
    const QVariantMap m = answer.toMap();
    const int handle = m.value(QStringLiteral("h")).toInt();
    if (handle <= 0)
        throw DomError(DomError::Script, QStringLiteral("the page gave no element"));
    return HtmlElement(browser, m.value(QStringLiteral("d")).toString(), handle);
}

// Builds {op, e: {h, d}}. A null element throws NotFound before the browser is even checked.
QJsonObject HtmlElement::request(const char *op) const
{
    if (isNull())
        throw DomError(DomError::NotFound, QStringLiteral("no element"));
    return {{QStringLiteral("op"), QLatin1String(op)},
            {QStringLiteral("e"), QJsonObject{{QStringLiteral("h"), m_handle}, {QStringLiteral("d"), m_doc}}}};
}

// Returns the answer unconverted. The typed getters below decide the conversion with toString or
// toBool.
QVariant HtmlElement::get(const char *property) const
{
    QJsonObject r = request("get");
    r.insert(QStringLiteral("p"), QLatin1String(property));
    return alive(m_browser)->domCall(r);
}

void HtmlElement::set(const char *property, const QVariant &value) const
{
    QJsonObject r = request("set");
    r.insert(QStringLiteral("p"), QLatin1String(property));
    // The value is sent through QJsonValue::fromVariant, so strings and booleans arrive as JSON
    // strings and booleans.
    r.insert(QStringLiteral("v"), QJsonValue::fromVariant(value));
    alive(m_browser)->domCall(r);
}

// Each accessor sends its property name exactly as spelled, including the capitalised Name, Type,
// Checked and Action.
QString HtmlElement::Name() const { return get("Name").toString(); }
QString HtmlElement::Type() const { return get("Type").toString(); }
QString HtmlElement::tagName() const { return get("tagName").toString(); }
QString HtmlElement::id() const { return get("id").toString(); }
QString HtmlElement::value() const { return get("value").toString(); }
void HtmlElement::setValue(const QString &text) const { set("value", text); }
QString HtmlElement::innerText() const { return get("innerText").toString(); }
QString HtmlElement::innerHTML() const { return get("innerHTML").toString(); }
void HtmlElement::setInnerHTML(const QString &html) const { set("innerHTML", html); }
QString HtmlElement::outerHTML() const { return get("outerHTML").toString(); }
QString HtmlElement::className() const { return get("className").toString(); }
bool HtmlElement::Checked() const { return get("Checked").toBool(); }
void HtmlElement::setChecked(bool on) const { set("Checked", on); }
QString HtmlElement::Action() const { return get("Action").toString(); }
void HtmlElement::setAction(const QString &action) const { set("Action", action); }

// The answer goes through fromAnswer, so an answer without a handle throws Script.
HtmlElement HtmlElement::parentElement() const
{
    WebBrowser *b = alive(m_browser);
    return fromAnswer(b, b->domCall(request("parent")));
}

void HtmlElement::submit() const
{
    // The request is built first so a null element throws before any browser state changes.
    const QJsonObject r = request("submit");
    WebBrowser *b = alive(m_browser);
    // Busy from the call on; the navigation's start clears the mark during the wait.
    const bool wasRequested = b->m_requested;
    b->markRequested();
    try {
        b->domCall(r);
    } catch (...) {
        if (m_browser)
            m_browser->m_requested = wasRequested;
        throw;
    }
}

// The collection keeps the form's handle and page, so its length and items are read live on each
// use.
HtmlCollection HtmlElement::elements() const
{
    if (isNull())
        throw DomError(DomError::NotFound, QStringLiteral("no element"));
    return HtmlCollection(alive(m_browser), HtmlCollection::Kind::Elements, m_doc, m_handle);
}

HtmlElement HtmlElement::elements(const QString &name) const
{
    return elements().item(name);
}

HtmlElement HtmlElement::elements(int index) const
{
    return elements().item(index);
}

HtmlElement HtmlElement::Member(const QString &name) const
{
    QJsonObject r = request("member");
    r.insert(QStringLiteral("n"), name);
    WebBrowser *b = alive(m_browser);
    return fromAnswer(b, b->domCall(r));
}

// The page reports CSS pixels. They are scaled by the zoom factor, then shifted by the view's
// offset inside the browser widget. For example, x 10, y 20, w 100, h 30 at zoom 1.5 with the view
// at (0, 40) gives (15, 70, 150, 45). A missing page uses zoom 1.
QRect HtmlElement::boundingRect() const
{
    WebBrowser *b = alive(m_browser);
    const QVariantMap m = b->domCall(request("rect")).toMap();
    const double zoom = b->page() ? b->page()->zoomFactor() : 1.0;
    const QRectF css(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble(),
                     m.value(QStringLiteral("w")).toDouble(), m.value(QStringLiteral("h")).toDouble());
    const QRectF inView(css.topLeft() * zoom, css.size() * zoom);
    return inView.toRect().translated(b->view()->mapTo(b, QPoint(0, 0)));
}

bool HtmlElement::operator==(const HtmlElement &other) const
{
    // Equal only for the same browser, page identifier and handle.
    return m_browser == other.m_browser && m_doc == other.m_doc && m_handle == other.m_handle;
}

// An empty list returns at once without touching any browser. A null element throws NotFound and a
// mixed browser throws NoBrowser, both before anything is sent. Rows are paired with the input
// elements by position, so a count mismatch throws Script.
QList<HtmlElementRead> HtmlElement::readEach(const QList<HtmlElement> &elements, const QStringList &properties)
{
    QList<HtmlElementRead> out;
    if (elements.isEmpty())
        return out;
    QJsonArray refs;
    for (const HtmlElement &e : elements) {
        if (e.isNull())
            throw DomError(DomError::NotFound, QStringLiteral("no element"));
        if (e.m_browser != elements.first().m_browser)
            throw DomError(DomError::NoBrowser, QStringLiteral("the elements belong to different browsers"));
        refs.append(QJsonObject{{QStringLiteral("h"), e.m_handle}, {QStringLiteral("d"), e.m_doc}});
    }
    const QJsonObject r{{QStringLiteral("op"), QStringLiteral("readeach")}, {QStringLiteral("e"), refs},
                        {QStringLiteral("p"), QJsonArray::fromStringList(properties)}};
    const QVariantList rows = alive(elements.first().m_browser)->domCall(r).toList();
    if (rows.size() != elements.size())
        throw DomError(DomError::Script, QStringLiteral("the page gave a wrong number of elements"));
    out.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        HtmlElementRead read;
        read.m_element = elements.at(i);
        read.m_values = rows.at(i).toList();
        out.push_back(std::move(read));
    }
    return out;
}

// *done is zeroed first so it holds a defined count even when an exception is thrown before the
// page answers.
void HtmlElement::setEach(const QList<HtmlElement> &elements, const QString &property, const QVariant &value, int *done)
{
    if (done)
        *done = 0;
    if (elements.isEmpty())
        return;
    QJsonArray refs;
    for (const HtmlElement &e : elements) {
        if (e.m_browser != elements.first().m_browser)
            throw DomError(DomError::NoBrowser, QStringLiteral("the elements belong to different browsers"));
        refs.append(QJsonObject{{QStringLiteral("h"), e.m_handle}, {QStringLiteral("d"), e.m_doc}});
    }
    const QJsonObject r{{QStringLiteral("op"), QStringLiteral("seteach")}, {QStringLiteral("e"), refs},
                        {QStringLiteral("p"), property}, {QStringLiteral("v"), QJsonValue::fromVariant(value)}};
    // The answer has the form {n, e, m}. n is stored before the error is thrown. For example, with
    // five elements where the third fails, *done is 2 and that element's error propagates.
    const QVariantMap answer = alive(elements.first().m_browser)->domCall(r).toMap();
    if (done)
        *done = answer.value(QStringLiteral("n")).toInt();
    if (answer.contains(QStringLiteral("e")))
        throw DomError(detail::domErrorKind(answer.value(QStringLiteral("e")).toString()),
                       answer.value(QStringLiteral("m")).toString());
}

// ---------------------------------------------------------------------------

HtmlCollection::HtmlCollection(WebBrowser *browser, Kind kind, const QString &doc, int handle)
    : m_browser(browser), m_kind(kind), m_doc(doc), m_handle(handle)
{
}

// Forms and All need no owner because they refer to whatever page is shown. Elements also carries
// the owning form's handle and page.
QJsonObject HtmlCollection::descriptor() const
{
    switch (m_kind) {
    case Kind::Forms:
        return {{QStringLiteral("k"), QStringLiteral("forms")}};
    case Kind::All:
        return {{QStringLiteral("k"), QStringLiteral("all")}};
    case Kind::Elements:
        break;
    }
    return {{QStringLiteral("k"), QStringLiteral("elements")}, {QStringLiteral("h"), m_handle},
            {QStringLiteral("d"), m_doc}};
}

// Asked anew on every call; nothing is cached.
int HtmlCollection::length() const
{
    const QJsonObject r{{QStringLiteral("op"), QStringLiteral("len")}, {QStringLiteral("c"), descriptor()}};
    return alive(m_browser)->domCall(r).toInt();
}

// The index is sent unchanged; the page decides what an out-of-range index gives.
HtmlElement HtmlCollection::item(int index) const
{
    const QJsonObject r{{QStringLiteral("op"), QStringLiteral("idx")}, {QStringLiteral("c"), descriptor()},
                        {QStringLiteral("i"), index}};
    WebBrowser *b = alive(m_browser);
    return HtmlElement::fromAnswer(b, b->domCall(r));
}

HtmlElement HtmlCollection::item(const QString &name) const
{
    const QJsonObject r{{QStringLiteral("op"), QStringLiteral("name")}, {QStringLiteral("c"), descriptor()},
                        {QStringLiteral("n"), name}};
    WebBrowser *b = alive(m_browser);
    return HtmlElement::fromAnswer(b, b->domCall(r));
}

// The answer is {d, rows}. Each row starts with the element's handle, followed by its values in
// property order: properties [id, value] might give row [7, "to", "hello"]. Every element shares
// the page identifier d. An empty row throws Script.
QList<HtmlElementRead> HtmlCollection::read(const QStringList &properties) const
{
    const QJsonObject r{{QStringLiteral("op"), QStringLiteral("read")}, {QStringLiteral("c"), descriptor()},
                        {QStringLiteral("p"), QJsonArray::fromStringList(properties)}};
    WebBrowser *b = alive(m_browser);
    const QVariantMap answer = b->domCall(r).toMap();
    const QString doc = answer.value(QStringLiteral("d")).toString();
    const QVariantList rows = answer.value(QStringLiteral("rows")).toList();
    QList<HtmlElementRead> out;
    out.reserve(rows.size());
    for (const QVariant &row : rows) {
        QVariantList cells = row.toList();
        if (cells.isEmpty())
            throw DomError(DomError::Script, QStringLiteral("the page gave no element"));
        HtmlElementRead read;
        read.m_element = HtmlElement(b, doc, cells.takeFirst().toInt());
        read.m_values = std::move(cells);
        out.push_back(std::move(read));
    }
    return out;
}

HtmlElement HtmlCollection::operator()(int index) const
{
    return item(index);
}

HtmlElement HtmlCollection::operator()(const QString &name) const
{
    return item(name);
}

// ---------------------------------------------------------------------------

QVariant HtmlElementRead::value(int i) const
{
    // An out-of-range index throws NotFound. A map value is an error record {e, m}, thrown only
    // when that property is asked for, so the other properties of the row stay readable.
    if (i < 0 || i >= m_values.size())
        throw DomError(DomError::NotFound, QStringLiteral("no property at index %1").arg(i));
    const QVariant &v = m_values.at(i);
    // Values are texts and truth values; an error comes as {e, m}.
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = v.toMap();
        throw DomError(detail::domErrorKind(m.value(QStringLiteral("e")).toString()),
                       m.value(QStringLiteral("m")).toString());
    }
    return v;
}

// A stored error still throws here, because text and flag read through value.
QString HtmlElementRead::text(int i) const
{
    return value(i).toString();
}

bool HtmlElementRead::flag(int i) const
{
    return value(i).toBool();
}

// ---------------------------------------------------------------------------

HtmlDocument::HtmlDocument(WebBrowser *browser)
    : m_browser(browser)
{
}

// HtmlDocument holds only the browser, not a page identifier, so each call works on the page shown
// at that moment.
HtmlCollection HtmlDocument::Forms() const
{
    return HtmlCollection(alive(m_browser), HtmlCollection::Kind::Forms);
}

HtmlElement HtmlDocument::Forms(const QString &name) const
{
    return Forms().item(name);
}

HtmlElement HtmlDocument::Forms(int index) const
{
    return Forms().item(index);
}

HtmlCollection HtmlDocument::All() const
{
    return HtmlCollection(alive(m_browser), HtmlCollection::Kind::All);
}

HtmlElement HtmlDocument::All(const QString &name) const
{
    return All().item(name);
}

HtmlElement HtmlDocument::All(int index) const
{
    return All().item(index);
}

HtmlElement HtmlDocument::body() const
{
    WebBrowser *b = alive(m_browser);
    // body needs only the op, since it always refers to the page currently shown.
    return HtmlElement::fromAnswer(b, b->domCall({{QStringLiteral("op"), QStringLiteral("body")}}));
}

// Unlike HtmlElement::Member, the request carries no element, so the name is looked up on the page
// shown now.
HtmlElement HtmlDocument::Member(const QString &name) const
{
    WebBrowser *b = alive(m_browser);
    const QJsonObject r{{QStringLiteral("op"), QStringLiteral("member")}, {QStringLiteral("n"), name}};
    return HtmlElement::fromAnswer(b, b->domCall(r));
}

} // namespace qm
