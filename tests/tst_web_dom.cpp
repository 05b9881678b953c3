// The document model over the browser: lookups, properties, writes, errors,
// and the element names of the fixture pages of both services.
#include "support/webtestmain.h"

#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QElapsedTimer>
#include <QWebEnginePage>

#include <functional>
#include <memory>

using namespace qm;
using namespace qm::test;

using Probe = std::function<QString(const HtmlDocument &)>;
// Registered so lambdas over the document can be QTest data.
Q_DECLARE_METATYPE(Probe)

namespace {

const QString kLookupPage = QStringLiteral("http://dom.test/lookup");
// The error column's value for rows expected to answer rather than throw.
constexpr int kAnswers = -1;

} // namespace

class TestWebDom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void lookups_data();
    void lookups();
    void writesReadBack_data();
    void writesReadBack();
    void checkedAndAction();
    void valuesPassAsData();
    void staleHandleAfterNavigation();
    void browserGone();
    void freshBrowserAndBlankPage();
    void submitWithShadowingControl();
    void servicePages_data();
    void servicePages();
    void messageLists();
    void batchedReads();
    void batchedReadErrors();
    void setEach();
    void callTimesOut();

private:
    // The shared browser is never shown; the tests here only read and write the document.
    std::unique_ptr<WebBrowser> m_browser;
};

// Routes the lookup page to its fixture file and creates the browser the tests share.
void TestWebDom::initTestCase()
{
    FixtureServer::instance().route(QStringLiteral("dom.test/lookup"),
                                    FixtureResponse::file(QStringLiteral("dom/lookup.htm")));
    m_browser = std::make_unique<WebBrowser>();
    m_browser->resize(800, 600);
}

// Navigates only when the browser is elsewhere. Values written by one test therefore stay for the
// next until a test reloads.
void TestWebDom::init()
{
    if (m_browser->LocationURL() != kLookupPage)
        QVERIFY(navigateAndWait(m_browser.get(), kLookupPage));
}

void TestWebDom::lookups_data()
{
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("error");   // kAnswers, or the DomError::Kind thrown

    // row expects an answer, fails expects a throw of the given DomError kind.
    auto row = [](const char *name, Probe p, const QString &expected) {
        QTest::newRow(name) << p << expected << kAnswers;
    };
    auto fails = [](const char *name, Probe p, DomError::Kind kind) {
        QTest::newRow(name) << p << QString() << int(kind);
    };
    using D = const HtmlDocument &;

    row("form by name", [](D d) { return d.Forms("compose").Name(); }, "compose");
    // A form name matches in another case when only one form fits.
    row("form by name in other case", [](D d) { return d.Forms("Compose").Name(); }, "compose");
    row("form by id", [](D d) { return d.Forms("cform").Name(); }, "compose");
    // Indices count from 0: form 1 is the second of the two forms.
    row("form by index", [](D d) { return d.Forms(1).Name(); }, "compose");
    row("forms length", [](D d) { return QString::number(d.Forms().length()); }, "2");
    // An index past the end, a negative index, an unknown name and an empty name all throw
    // NotFound rather than answering null.
    fails("form index past the end", [](D d) { return d.Forms(2).Name(); }, DomError::NotFound);
    fails("negative index", [](D d) { return d.Forms(-1).Name(); }, DomError::NotFound);
    fails("missing form", [](D d) { return d.Forms("nope").Name(); }, DomError::NotFound);
    fails("empty name", [](D d) { return d.Forms("").Name(); }, DomError::NotFound);

    // Element names match exactly first. Only when none matches is case ignored, and "TO" then
    // fits both "To" and "to", hence Ambiguous.
    row("exact spelling wins", [](D d) { return d.Forms("compose").elements("To").value(); }, "ann@example.test");
    row("exact spelling wins, lower", [](D d) { return d.Forms("compose").elements("to").value(); }, "lower");
    fails("other case matching two", [](D d) { return d.Forms("compose").elements("TO").value(); },
          DomError::Ambiguous);
    // A radio group shares one name, so a single-element lookup of it is Ambiguous.
    fails("radio group", [](D d) { return d.Forms("compose").elements("pick").value(); }, DomError::Ambiguous);
    fails("duplicated id in All", [](D d) { return d.All("dup").innerHTML(); }, DomError::Ambiguous);
    row("element by index", [](D d) { return d.Forms("compose").elements(0).Name(); }, "To");
    row("elements length", [](D d) { return QString::number(d.Forms("compose").elements().length()); }, "9");

    row("All by id", [](D d) { return d.All("single").className(); }, "note big");
    row("All by name", [](D d) { return d.All("logo").tagName(); }, "IMG");
    row("All by index", [](D d) { return d.All(0).tagName(); }, "HTML");
    // Only checks that All holds more than 20 elements.
    row("All length", [](D d) { return QString::number(d.All().length() > 20); }, "1");
    row("body", [](D d) { return d.body().tagName(); }, "BODY");

    // Line breaks read as CR LF, whether they come from a <br> or from a textarea's newlines.
    row("innerText has CR LF", [](D d) { return d.All("single").innerText(); }, "Single\r\nsecond line");
    row("textarea value has CR LF", [](D d) { return d.Forms("compose").elements("Body").value(); },
        "line one\r\nline two");
    row("innerHTML has CR LF", [](D d) { return d.Forms("compose").elements("Body").innerHTML(); },
        "line one\r\nline two");
    row("outerHTML", [](D d) { return d.All("single").outerHTML(); },
        R"(<div id="single" class="note big">Single<br>second line</div>)");
    row("Type of a checkbox", [](D d) { return d.Forms("compose").elements("flag").Type(); }, "checkbox");
    row("Type of a textarea", [](D d) { return d.Forms("compose").elements("Body").Type(); }, "textarea");
    // Type and Name read as empty strings on elements without them, not as errors.
    row("Type of a div", [](D d) { return d.All("single").Type(); }, "");
    row("Name of an element without one", [](D d) { return d.All("single").Name(); }, "");
    // Action is resolved to an absolute URL, and the form's control named action does not hide the
    // attribute.
    row("Action is absolute, shadowing control ignored", [](D d) { return d.Forms("compose").Action(); },
        "http://dom.test/fixture/echo?x=1");
    // A property the element type lacks throws NoProperty instead of giving an empty value.
    fails("Action of a div", [](D d) { return d.All("single").Action(); }, DomError::NoProperty);
    fails("value of a div", [](D d) { return d.All("single").value(); }, DomError::NoProperty);
    fails("value of a form", [](D d) { return d.Forms("compose").value(); }, DomError::NoProperty);
    fails("Checked of a div", [](D d) { return QString::number(d.All("single").Checked()); }, DomError::NoProperty);
    fails("elements of a div", [](D d) { return d.All("single").elements(0).Name(); }, DomError::NoProperty);

    // A checkbox sits in a cell inside a row, so two parentElement steps reach the row.
    row("row of a checkbox", [](D d) { return d.All("mid1").parentElement().parentElement().className(); }, "row");
    // The root has no parent element, so the step throws NotFound.
    fails("parent of the root", [](D d) { return d.All(0).parentElement().tagName(); }, DomError::NotFound);

    // Member finds a form by name in any case and an image by name, but not a div known only by
    // id. On a form it finds controls; on a div it finds nothing.
    row("document member: form in other case", [](D d) { return d.Member("Compose").Name(); }, "compose");
    row("document member: image by name", [](D d) { return d.Member("logo").tagName(); }, "IMG");
    fails("document member: a div is none", [](D d) { return d.Member("single").tagName(); }, DomError::NotFound);
    row("member of a form: its control", [](D d) { return d.Member("Compose").Member("Body").Type(); }, "textarea");
    fails("member of a div", [](D d) { return d.All("single").Member("x").Name(); }, DomError::NotFound);
    // A default-constructed handle throws NotFound.
    fails("null element", [](D) { return HtmlElement().value(); }, DomError::NotFound);
}

// Rows marked kAnswers compare the probe's result. Other rows must throw the given kind, and an
// answer fails with the text given.
void TestWebDom::lookups()
{
    QFETCH(Probe, probe);
    QFETCH(QString, expected);
    QFETCH(int, error);
    const HtmlDocument doc = m_browser->Document();
    if (error == kAnswers) {
        QCOMPARE(probe(doc), expected);
        return;
    }
    try {
        const QString got = probe(doc);
        QFAIL(qPrintable(QStringLiteral("no error; answered \"%1\"").arg(got)));
    } catch (const DomError &e) {
        QCOMPARE(int(e.kind()), error);
    }
}

void TestWebDom::writesReadBack_data()
{
    QTest::addColumn<QString>("element");   // an element of form "compose", or "#id" of All
    QTest::addColumn<bool>("html");         // written through innerHTML, else value
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");

    QTest::newRow("text field") << "To" << false << "bob@example.test" << "bob@example.test";
    // A one-line text field drops CR LF on write.
    QTest::newRow("text field drops line breaks") << "To" << false << "a\r\nb" << "ab";
    QTest::newRow("textarea keeps CR LF") << "Body" << false << "one\r\ntwo\r\n" << "one\r\ntwo\r\n";
    // A lone LF written to a textarea reads back as CR LF.
    QTest::newRow("textarea LF reads as CR LF") << "Body" << false << "one\ntwo" << "one\r\ntwo";
    QTest::newRow("empty value") << "Body" << false << "" << "";
    QTest::newRow("innerHTML") << "#single" << true << "<b>bold</b>\r\nnext" << "<b>bold</b>\r\nnext";
}

void TestWebDom::writesReadBack()
{
    QFETCH(QString, element);
    QFETCH(bool, html);
    QFETCH(QString, written);
    QFETCH(QString, read);
    const HtmlDocument doc = m_browser->Document();
    // A name starting with '#' is looked up through All, anything else among form compose's
    // elements.
    const HtmlElement el = element.startsWith('#') ? doc.All(element.mid(1)) : doc.Forms("compose").elements(element);
    if (html) {
        el.setInnerHTML(written);
        QCOMPARE(el.innerHTML(), read);
    } else {
        el.setValue(written);
        QCOMPARE(el.value(), read);
    }
}

void TestWebDom::checkedAndAction()
{
    const HtmlElement form = m_browser->Document().Forms("compose");
    const HtmlElement flag = form.elements("flag");
    QCOMPARE(flag.Checked(), false);
    flag.setChecked(true);
    QCOMPARE(flag.Checked(), true);
    flag.setChecked(false);
    QCOMPARE(flag.Checked(), false);
    // setChecked on an element with no checked state throws.
    QVERIFY_THROWS_EXCEPTION(DomError, m_browser->Document().All("single").setChecked(true));

    // Action reads as absolute, so appending keeps the full address. A relative write is resolved
    // against the page.
    form.setAction(form.Action() + "&SEND");
    QCOMPARE(form.Action(), QStringLiteral("http://dom.test/fixture/echo?x=1&SEND"));
    form.setAction("/other?y=2");
    QCOMPARE(form.Action(), QStringLiteral("http://dom.test/other?y=2"));
    // The control named "action" is untouched.
    QCOMPARE(form.elements("action").value(), QStringLiteral("shadow"));
}

void TestWebDom::valuesPassAsData()
{
    const HtmlElement body = m_browser->Document().Forms("compose").elements("Body");
    // Quotes, a backslash, a closing script tag, U+2028 and U+2029, a template placeholder and a
    // tab. The value must reach the page as data, both when written and as a lookup name.
    const QString nasty = QStringLiteral("'); document.title='x'; (\" \\ </script> \u2028 \u2029 }) ${x} \t end");
    body.setValue(nasty);
    QCOMPARE(body.value(), nasty);
    try {
        m_browser->Document().Forms(nasty);
        QFAIL("found a form of that name");
    } catch (const DomError &e) {
        QCOMPARE(e.kind(), DomError::NotFound);
    }
    // The unchanged title shows no part of the value ran as script.
    QCOMPARE(m_browser->page()->title(), QStringLiteral("Lookups"));
}

void TestWebDom::staleHandleAfterNavigation()
{
    const HtmlElement to = m_browser->Document().Forms("compose").elements("To");
    QVERIFY(!to.value().isEmpty());
    QVERIFY(waitForDocument(m_browser.get(), [&] { m_browser->Refresh(); }));
    try {
        to.value();
        QFAIL("a handle from the previous page answered");
    } catch (const DomError &e) {
        // Handles belong to one document: after a reload they throw Stale rather than read the new
        // page.
        QCOMPARE(e.kind(), DomError::Stale);
    }
    // The same lookup on the new page works.
    QCOMPARE(m_browser->Document().Forms("compose").elements("To").value(), QStringLiteral("ann@example.test"));
}

void TestWebDom::browserGone()
{
    // Declared outside the block so it outlives the browser it came from.
    HtmlElement body;
    {
        WebBrowser other;
        QVERIFY(navigateAndWait(&other, kLookupPage));
        body = other.Document().body();
        QCOMPARE(body.tagName(), QStringLiteral("BODY"));
    }
    try {
        body.innerText();
        QFAIL("an element of a destroyed browser answered");
    } catch (const DomError &e) {
        // Once its browser is destroyed the handle throws NoBrowser.
        QCOMPARE(e.kind(), DomError::NoBrowser);
    }
}

void TestWebDom::freshBrowserAndBlankPage()
{
    // Nothing shown yet: the empty first document, which the document script
    // was never put into, still answers.
    WebBrowser fresh;
    QCOMPARE(fresh.Document().body().tagName(), QStringLiteral("BODY"));
    // The same for about:blank, which the engine makes without loading anything.
    QVERIFY(navigateAndWait(&fresh, QStringLiteral("about:blank")));
    QCOMPARE(fresh.Document().body().tagName(), QStringLiteral("BODY"));
}

void TestWebDom::submitWithShadowingControl()
{
    // Cleared so only this test's POST is counted.
    FixtureServer::instance().clearRequests();
    const HtmlElement form = m_browser->Document().Forms("compose");
    form.elements("Body").setValue("x");
    form.submit();   // the form has a control named "submit"
    QVERIFY(m_browser->Busy());
    QVERIFY(waitUntilIdle(m_browser.get()));
    const auto posts = FixtureServer::instance().requests("POST", "/fixture/echo");
    QCOMPARE(posts.size(), 1);
    // The framing '&' makes Body=x a whole field of the posted body.
    QVERIFY(posts[0].body.contains("&Body=x&"));
    QVERIFY(!posts[0].body.contains("go=Go"));   // no submitter for submit()
}

void TestWebDom::servicePages_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("fields");

    // Field names of each service's fixture pages, each of which must resolve to a control of that
    // exact name.
    QTest::newRow("yahoo compose") << kYahooCompose << "compose"
                                   << QStringList{"To", "Cc", "Bcc", "Subj", "Body", "PlainMsg"};
    QTest::newRow("hotmail compose") << kHotmailCompose << "composeform"
                                     << QStringList{"to", "cc", "bcc", "subject", "body"};
    QTest::newRow("yahoo list") << kYahooInbox << "messageList" << QStringList{"box", "DEL"};
    QTest::newRow("hotmail list") << kHotmailInbox << "hotmail" << QStringList{"allbox"};
}

void TestWebDom::servicePages()
{
    QFETCH(QString, address);
    QFETCH(QString, form);
    QFETCH(QStringList, fields);
    WebBrowser browser;
    QVERIFY(navigateAndWait(&browser, address));
    const HtmlDocument doc = browser.Document();
    // The message list form is reached through Member, the others through Forms.
    const HtmlElement f = form == "messageList" ? doc.Member(form) : doc.Forms(form);
    for (const QString &field : fields)
        QCOMPARE(f.elements(field).Name(), field);
    if (form == "compose") {
        // The message area by its exact id, and the second road to the plain field.
        QCOMPARE(doc.All("plainmsg").tagName(), QStringLiteral("DIV"));
        QCOMPARE(doc.Member("Compose").Member("PlainMsg").Type(), QStringLiteral("textarea"));
    }
}

void TestWebDom::messageLists()
{
    WebBrowser browser;
    QVERIFY(navigateAndWait(&browser, kYahooInbox));
    HtmlElement list = browser.Document().Member("messageList");
    int boxes = 0, unread = 0;
    const int n = list.elements().length();
    for (int i = 0; i < n; ++i) {
        const HtmlElement el = list.elements(i);
        // Only controls named Mid are message checkboxes; others are skipped.
        if (el.Name() != "Mid")
            continue;
        ++boxes;
        const HtmlElement row = el.parentElement().parentElement();
        // A row counts as unread if its class contains "new" or its markup has bold. Upper-casing
        // outerHTML makes <b> and <B> both match.
        if (row.className().contains("new") || row.outerHTML().toUpper().contains("<B>"))
            ++unread;
    }
    QCOMPARE(boxes, 6);
    QCOMPARE(unread, 3);

    QVERIFY(navigateAndWait(&browser, kHotmailInbox));
    list = browser.Document().Forms("hotmail");
    int newmail = 0;
    for (int i = 0; i < list.elements().length(); ++i) {
        const HtmlElement el = list.elements(i);
        // Message checkboxes are those other than allbox whose row's markup contains "newmail".
        if (el.Type() == "checkbox" && el.Name() != "allbox"
            && el.parentElement().parentElement().innerHTML().toLower().contains("newmail"))
            ++newmail;
    }
    QCOMPARE(newmail, 2);

    QVERIFY(navigateAndWait(&browser, kHotmailMessage));
    const QString text = browser.Document().body().innerText();
    // innerText puts a tab between label and value and CR LF at line ends.
    QVERIFY(text.contains("From :\tAnn Lee <ann.lee@example.test>\r\n"));
    QVERIFY(text.contains("Subject :\tLunch on Friday\r\n"));
    QVERIFY(navigateAndWait(&browser, kYahooMessage));
    QVERIFY(browser.Document().body().innerText().contains("Subject:\tLunch on Friday\r\n"));
    QVERIFY(browser.Document().All("message").innerHTML().startsWith("Hi,<br>\r\n"));
}

void TestWebDom::batchedReads()
{
    // One call gives what the single getters give, element by element,
    // errors included.
    const QStringList properties{"Name", "Type", "tagName", "value", "Checked", "className",
                                 "parentElement.tagName", "parentElement.parentElement.id", "outerHTML"};
    const HtmlDocument doc = m_browser->Document();
    // Rebuilds a batched cell from single getters: each "parentElement." prefix moves one step up.
    // A name not handled falls to outerHTML, the only one left in the list.
    const auto single = [](const HtmlElement &e, const QString &p) -> QVariant {
        HtmlElement on = e;
        QString name = p;
        while (name.startsWith("parentElement.")) {
            on = on.parentElement();
            name.remove(0, int(qstrlen("parentElement.")));
        }
        if (name == "Name") return on.Name();
        if (name == "Type") return on.Type();
        if (name == "tagName") return on.tagName();
        if (name == "id") return on.id();
        if (name == "value") return on.value();
        if (name == "Checked") return on.Checked();
        if (name == "className") return on.className();
        return on.outerHTML();
    };
    // flag is checked so Checked reads true for one row; it is unchecked again after the loop.
    doc.Forms("compose").elements("flag").setChecked(true);
    for (const HtmlCollection &c : {doc.Forms("compose").elements(), doc.All()}) {
        const QList<HtmlElementRead> rows = c.read(properties);
        QCOMPARE(rows.size(), c.length());
        for (int i = 0; i < rows.size(); ++i) {
            // Each row carries the element it was read from, equal to the collection's item at
            // that index.
            QVERIFY(rows[i].element() == c.item(i));
            QCOMPARE(rows[i].count(), properties.size());
            for (int j = 0; j < properties.size(); ++j) {
                int expectedError = kAnswers, gotError = kAnswers;
                QVariant expected, got;
                // Errors are compared cell by cell: a cell must throw the same kind its single
                // getter throws, or answer the same value.
                try { expected = single(c.item(i), properties[j]); } catch (const DomError &e) { expectedError = e.kind(); }
                try { got = rows[i].value(j); } catch (const DomError &e) { gotError = e.kind(); }
                QCOMPARE(gotError, expectedError);
                QCOMPARE(got, expected);
            }
        }
    }
    // The elements given back are live handles.
    const QList<HtmlElementRead> forms = doc.Forms().read({"Name"});
    QCOMPARE(forms.size(), 2);
    // forms[1] is the second form, compose, and its handle still reads the live page.
    QCOMPARE(forms[1].text(0), QStringLiteral("compose"));
    QCOMPARE(forms[1].element().elements("To").value(), QStringLiteral("ann@example.test"));
    doc.Forms("compose").elements("flag").setChecked(false);

    // The same for a list of elements.
    const QList<HtmlElement> some{doc.All("single"), doc.All("mid1"), doc.body()};
    const QList<HtmlElementRead> each = HtmlElement::readEach(some, {"tagName", "parentElement.parentElement.className"});
    QCOMPARE(each.size(), 3);
    QCOMPARE(each[0].text(0), QStringLiteral("DIV"));
    QCOMPARE(each[1].text(1), QStringLiteral("row"));
    try {
        each[2].text(1);   // above html there is nothing
        QFAIL("the body's grandparent answered");
    } catch (const DomError &e) {
        QCOMPARE(e.kind(), DomError::NotFound);
    }
    QVERIFY(each[1].element() == some[1]);
    // An empty list reads nothing and throws nothing.
    QVERIFY(HtmlElement::readEach({}, {"tagName"}).isEmpty());
}

void TestWebDom::batchedReadErrors()
{
    const HtmlDocument doc = m_browser->Document();
    const auto kindOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const DomError &e) {
            return int(e.kind());
        }
        return kAnswers;
    };
    // A name that is no property fails the whole call.
    QCOMPARE(kindOf([&] { doc.All().read({"tagName", "nope"}); }), int(DomError::NoProperty));
    // Only "parentElement." works as a prefix. Even constructor, which every script object has, is
    // refused.
    QCOMPARE(kindOf([&] { doc.All().read({"child.tagName"}); }), int(DomError::NoProperty));
    QCOMPARE(kindOf([&] { doc.All().read({"constructor"}); }), int(DomError::NoProperty));
    // Past the top of the tree, and out of range.
    const QList<HtmlElementRead> top = doc.All().read({"parentElement.tagName"});
    // Row 0 is the html element with no parent, so its cell throws NotFound. Row 1's parent is
    // html, and index 1 is past the single property, so NotFound again.
    QCOMPARE(kindOf([&] { top[0].value(0); }), int(DomError::NotFound));
    QCOMPARE(top[1].text(0), QStringLiteral("HTML"));
    QCOMPARE(kindOf([&] { top[1].value(1); }), int(DomError::NotFound));

    // Handles of a page that has gone: Stale for the collection and for each element.
    const HtmlElement form = doc.Forms("compose");
    const HtmlElement single = doc.All("single");
    QVERIFY(waitForDocument(m_browser.get(), [&] { m_browser->Refresh(); }));
    // A stale collection fails the whole read with Stale.
    QCOMPARE(kindOf([&] { form.elements().read({"Name"}); }), int(DomError::Stale));
    // readEach takes a stale handle and a fresh one: only the stale element's cell throws.
    const QList<HtmlElementRead> gone = HtmlElement::readEach({single, m_browser->Document().All("single")}, {"id"});
    QCOMPARE(kindOf([&] { gone[0].value(0); }), int(DomError::Stale));
    QCOMPARE(gone[1].text(0), QStringLiteral("single"));
}

void TestWebDom::setEach()
{
    const HtmlDocument doc = m_browser->Document();
    const HtmlElement flag = doc.Forms("compose").elements("flag");
    const HtmlElement mid = doc.All("mid1");
    const HtmlElement to = doc.Forms("compose").elements("To");
    int done = -1;
    // done receives the number of elements set.
    HtmlElement::setEach({flag, mid}, "Checked", true, &done);
    QCOMPARE(done, 2);
    QVERIFY(flag.Checked() && mid.Checked());

    // In order; the first failure stops the call and is thrown.
    try {
        // flag is set, then the div fails, so mid is never reached: done is 1, flag is unchecked,
        // mid stays checked.
        HtmlElement::setEach({flag, doc.All("single"), mid}, "Checked", false, &done);
        QFAIL("a div took a checked state");
    } catch (const DomError &e) {
        QCOMPARE(e.kind(), DomError::NoProperty);
    }
    QCOMPARE(done, 1);
    QVERIFY(!flag.Checked());
    QVERIFY(mid.Checked());

    const HtmlElement body = doc.Forms("compose").elements("Body");
    // The same string goes to each element under that element's own rules.
    HtmlElement::setEach({to, body}, "value", "x\r\ny");
    QCOMPARE(to.value(), QStringLiteral("xy"));   // a text field drops line breaks
    QCOMPARE(body.value(), QStringLiteral("x\r\ny"));
    try {
        // tagName cannot be written, so setting it throws NoProperty.
        HtmlElement::setEach({to}, "tagName", "B");
        QFAIL("tagName was set");
    } catch (const DomError &e) {
        QCOMPARE(e.kind(), DomError::NoProperty);
    }
    // Reloads so the values and checks written here do not reach later tests, which init would not
    // reload.
    QVERIFY(waitForDocument(m_browser.get(), [&] { m_browser->Refresh(); }));
}

void TestWebDom::callTimesOut()
{
    // A page whose own script never yields cannot answer: the call gives up
    // after the call time-out instead of holding the program.
    FixtureServer::instance().route(QStringLiteral("hang.test/spin"),
                                    FixtureResponse::html("<html><body><p id=x>busy</p></body></html>"));
    auto browser = std::make_unique<WebBrowser>();
    QVERIFY(navigateAndWait(browser.get(), QStringLiteral("http://hang.test/spin")));
    const HtmlElement x = browser->Document().All("x");
    QCOMPARE(x.innerText(), QStringLiteral("busy"));
    // The page's script now loops forever, so this page cannot answer any later call.
    browser->page()->runJavaScript(QStringLiteral("for (;;) {}"));
    // The time-out is shared by every WebBrowser, so the old value is saved and put back.
    const int before = WebBrowser::callTimeout();
    WebBrowser::setCallTimeout(400);
    QElapsedTimer clock;
    clock.start();
    int kind = kAnswers;
    try {
        x.innerText();
    } catch (const DomError &e) {
        kind = e.kind();
    }
    const qint64 took = clock.elapsed();
    WebBrowser::setCallTimeout(before);
    // A timed-out call reports NoBrowser, the same kind as a destroyed browser.
    QCOMPARE(kind, int(DomError::NoBrowser));
    // At least the 400 ms limit, and well under 5 s.
    QVERIFY2(took >= 400 && took < 5000, qPrintable(QString::number(took)));
    // Other pages keep answering.
    QCOMPARE(m_browser->Document().body().tagName(), QStringLiteral("BODY"));
    browser.reset();
}

QM_WEB_TEST_MAIN(TestWebDom)
#include "tst_web_dom.moc"
