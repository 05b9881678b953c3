// The browser control: navigation, Busy and LocationURL, its events, the
// posted data of form submissions, and how events and timer ticks wait while
// a document call is answered.
#include "support/webtestmain.h"

#include "platform/doevents.h"
#include "platform/htmldom.h"
#include "platform/timer.h"
#include "platform/webbrowser.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// A fixture route that answers late; the tests rely on it still loading 150 ms after Navigate.
const QString kSlow = QStringLiteral("http://mail.yahoo.test/fixture/slow?ms=300");

// How postedData starts a submission. SpoofedReportThenPageScript first has the page log a made-up
// report, then falls through to the page-script submit.
enum class SubmitBy { Click, DocumentSubmit, PageScript, EnterKey, SpoofedReportThenPageScript };
// Where doEventsWaitInsideHandlers starts its do-events wait: a Timer tick, a browser event on
// m_browser, or a queued call.
enum class WaitFrom { TimerTick, DocumentComplete, NavigateComplete, FirstProgress, QueuedCall };

// One BeforeNavigate2 event as the tests record it.
struct Seen
{
    QString url;
    QByteArray post;
    int serverPostsBefore = 0;   // POSTs the server had received when the event was raised
    // Set when NavigateComplete2 had already fired, which would mean the event came after the new
    // page committed.
    bool afterNavigateComplete = false;
};

} // namespace

// Registered so the two enums can be QTest data columns.
Q_DECLARE_METATYPE(SubmitBy)
Q_DECLARE_METATYPE(WaitFrom)

class TestWebBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void addressToUrl_data();
    void addressToUrl();
    void busyAndLocationURL();
    void busyFromSubmitUntilLoaded();
    void eventsOfANavigationAndAReload();
    void history();
    void failingPages_data();
    void failingPages();
    void stopKeepsTheOldPage();
    void postedData_data();
    void postedData();
    void postedDataOfOtherEncodings_data();
    void postedDataOfOtherEncodings();
    void postedDataOfFormPostingIntoFrame();
    void linksAndTypedAddressesPostNothing();
    void documentCallsFromEveryHandler();
    void beforeNavigateHandlerCannotUseTheDocument();
    void browserEventsWaitForDocumentCalls();
    void timerTickHeldDuringDocumentCall();
    void doEventsWaitInsideHandlers_data();
    void doEventsWaitInsideHandlers();

private:
    // m_browser is a child of m_window, so the window's deletion also deletes the browser.
    std::unique_ptr<QWidget> m_window;
    WebBrowser *m_browser = nullptr;
};

// Builds one shown 900x700 window for all tests. Waiting for exposure lets later mouse and key
// input reach a mapped widget.
void TestWebBrowser::initTestCase()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_browser = new WebBrowser(m_window.get());
    m_browser->setGeometry(0, 0, 900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Runs after each test. It drops routes and requests the test added and disconnects the test's
// lambdas, which capture locals that no longer exist. It then drains queued events so they do not
// reach the next test.
void TestWebBrowser::cleanup()
{
    FixtureServer::instance().resetRoutes();
    FixtureServer::instance().clearRequests();
    m_browser->disconnect(this);
    DoEvents();
}

void TestWebBrowser::addressToUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");
    QTest::newRow("local path with # and blank") << "/tmp/my mail/a#b.htm" << "file:///tmp/my%20mail/a%23b.htm";
    QTest::newRow("local path with ?") << "/tmp/what?.htm" << "file:///tmp/what%3F.htm";
    QTest::newRow("web address as written") << "http://mail.yahoo.test/ym/ShowFolder?" << "http://mail.yahoo.test/ym/ShowFolder?";
    QTest::newRow("fragment kept") << "http://x.test/a?b=1#top" << "http://x.test/a?b=1#top";
    QTest::newRow("file address") << "file:///tmp/x.htm" << "file:///tmp/x.htm";
    QTest::newRow("about") << "about:blank" << "about:blank";
    QTest::newRow("typed host") << "www.hotmail.test" << "http://www.hotmail.test";
    QTest::newRow("host and port") << "localhost:8080/x" << "http://localhost:8080/x";
    QTest::newRow("blank") << "  " << "";
}

void TestWebBrowser::addressToUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    // Compared in FullyEncoded form so the escapes in the expected strings are checked exactly.
    QCOMPARE(qm::addressToUrl(address).toString(QUrl::FullyEncoded), url);
}

void TestWebBrowser::busyAndLocationURL()
{
    // A browser that never navigated is idle and has no location.
    WebBrowser fresh;
    QCOMPARE(fresh.Busy(), false);
    QCOMPARE(fresh.LocationURL(), QString());

    QVERIFY(navigateAndWait(m_browser, kYahooLogin));
    QCOMPARE(m_browser->LocationURL(), kYahooLogin);
    QCOMPARE(m_browser->Busy(), false);

    // Navigate marks the browser busy at once. LocationURL keeps the old page until the new one
    // commits.
    m_browser->Navigate(kSlow);
    QVERIFY(m_browser->Busy());                            // before the engine has even seen it
    QCOMPARE(m_browser->LocationURL(), kYahooLogin);
    spin(150);
    QVERIFY(m_browser->Busy());
    QCOMPARE(m_browser->LocationURL(), kYahooLogin);       // not committed while the server waits
    QVERIFY(waitUntilIdle(m_browser));
    QCOMPARE(m_browser->LocationURL(), kSlow);

    // A jump inside the page shown loads nothing, so nothing stays busy.
    m_browser->Navigate(kSlow + "#end");
    // A jump to a fragment of the loaded page starts no load. The location only updates later,
    // hence the wait.
    QCOMPARE(m_browser->Busy(), false);
    QVERIFY(waitUntil([&] { return m_browser->LocationURL() == kSlow + "#end"; }));
}

void TestWebBrowser::busyFromSubmitUntilLoaded()
{
    QVERIFY(navigateAndWait(m_browser, kYahooCompose));
    // The send route answers with a redirect delayed 300 ms, so the gap between submit and load
    // can be sampled.
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/Send"), [](const FixtureRequest &) {
        FixtureResponse r = FixtureResponse::redirect(QStringLiteral("http://mail.yahoo.test/ym/ShowFolder?sent=1"));
        r.delayMs = 300;
        return r;
    });
    const HtmlElement form = m_browser->Document().Forms("compose");
    form.elements("To").setValue("ann@example.test");
    form.submit();
    // A submit() from program code makes the browser busy immediately, as Navigate does, while the
    // location stays on the form page.
    QVERIFY(m_browser->Busy());
    QCOMPARE(m_browser->LocationURL(), kYahooCompose);
    spin(100);
    QVERIFY(m_browser->Busy());
    QCOMPARE(m_browser->LocationURL(), kYahooCompose);
    QVERIFY(waitUntilIdle(m_browser));
    QCOMPARE(m_browser->LocationURL(), QStringLiteral("http://mail.yahoo.test/ym/ShowFolder?sent=1"));
}

void TestWebBrowser::eventsOfANavigationAndAReload()
{
    QStringList events;
    QList<QPair<int, int>> progress;
    connect(m_browser, &WebBrowser::BeforeNavigate2, this,
            [&](const QString &url, const QByteArray &) { events << "before " + url; });
    connect(m_browser, &WebBrowser::NavigateComplete2, this, [&](const QString &url) { events << "navigated " + url; });
    connect(m_browser, &WebBrowser::DocumentComplete, this, [&](const QString &url) { events << "complete " + url; });
    // Every progress report is kept so the maximum of each can be checked, not only the last.
    connect(m_browser, &WebBrowser::ProgressChange, this, [&](int p, int max) { progress.append({p, max}); });

    QVERIFY(navigateAndWait(m_browser, kHotmailHome));
    QCOMPARE(events, QStringList({"before " + kHotmailHome, "navigated " + kHotmailHome, "complete " + kHotmailHome}));
    QVERIFY(!progress.isEmpty());
    // The last report is 100 of 100, and the loop below requires 100 as the maximum of every
    // report.
    QCOMPARE(progress.last(), qMakePair(100, 100));
    for (const auto &p : progress)
        QCOMPARE(p.second, 100);

    // A reload of the same address completes again; the old control raised no
    // before-navigate event for it.
    events.clear();
    QVERIFY(waitForDocument(m_browser, [&] { m_browser->Refresh(); }));
    QVERIFY(!m_browser->Busy());
    QCOMPARE(events, QStringList({"navigated " + kHotmailHome, "complete " + kHotmailHome}));

    // Loading the same address again is a navigation of its own.
    events.clear();
    QVERIFY(navigateAndWait(m_browser, kHotmailHome));
    QCOMPARE(events, QStringList({"before " + kHotmailHome, "navigated " + kHotmailHome, "complete " + kHotmailHome}));
}

void TestWebBrowser::history()
{
    // A private browser so history from other tests does not count. With no history both GoBack
    // and GoForward return false.
    WebBrowser browser;
    QCOMPARE(browser.GoBack(), false);
    QCOMPARE(browser.GoForward(), false);
    QCOMPARE(browser.Busy(), false);
    QVERIFY(navigateAndWait(&browser, kYahooLogin));
    QVERIFY(navigateAndWait(&browser, kYahooInbox));
    // GoBack returns true and sets Busy before the lambda returns, and only then is the document
    // awaited.
    QVERIFY(waitForDocument(&browser, [&] { QVERIFY(browser.GoBack()); QVERIFY(browser.Busy()); }));
    QCOMPARE(browser.LocationURL(), kYahooLogin);
    QVERIFY(waitForDocument(&browser, [&] { QVERIFY(browser.GoForward()); }));
    QCOMPARE(browser.LocationURL(), kYahooInbox);
    // At the newest entry GoForward has nowhere to go and returns false.
    QCOMPARE(browser.GoForward(), false);
}

void TestWebBrowser::failingPages_data()
{
    QTest::addColumn<QString>("address");
    // HTTP error statuses, a dropped connection and an address no route serves.
    QTest::newRow("404") << "http://mail.yahoo.test/fixture/status?code=404";
    QTest::newRow("500") << "http://www.hotmail.test/fixture/status?code=500";
    QTest::newRow("connection closed") << "http://mail.yahoo.test/fixture/close";
    QTest::newRow("unrouted") << "http://nowhere.test/missing.htm";
}

void TestWebBrowser::failingPages()
{
    QFETCH(QString, address);
    // Even a failed load finishes: the wait succeeds, LocationURL is the failed address and the
    // body has text.
    QVERIFY(navigateAndWait(m_browser, address));
    QCOMPARE(m_browser->LocationURL(), address);
    QVERIFY(!m_browser->Document().body().innerText().isEmpty());   // the error page is a document too
}

void TestWebBrowser::stopKeepsTheOldPage()
{
    QVERIFY(navigateAndWait(m_browser, kYahooLogin));
    // Counts DocumentComplete so the stopped load can be shown never to complete.
    QSignalSpy complete(m_browser, &WebBrowser::DocumentComplete);
    m_browser->Navigate("http://mail.yahoo.test/fixture/slow?ms=600");
    spin(100);
    QVERIFY(m_browser->Busy());
    // Stop clears Busy at once.
    m_browser->Stop();
    QCOMPARE(m_browser->Busy(), false);
    // Waits past the 600 ms answer time: the late response neither completes the load nor changes
    // the location.
    spin(700);
    QCOMPARE(m_browser->Busy(), false);
    QCOMPARE(complete.count(), 0);
    QCOMPARE(m_browser->LocationURL(), kYahooLogin);
}

void TestWebBrowser::postedData_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("fields");        // name, value, name, value...
    QTest::addColumn<SubmitBy>("by");
    QTest::addColumn<QByteArrayList>("expected");    // pieces the server must have received

    // Values chosen to need escaping: comma and @, a plus sign, non-ASCII text, CR LF, and the
    // characters & = %.
    const QStringList yahoo{"To", "ann@example.test, bob@example.test",
                            "Subj", QStringLiteral("Hi there + caf\u00e9 \u20ac5 \u4e2d"),
                            "Body", "Line1\r\nLine2 & more=100%"};
    // Each piece is framed by '&' so it must appear as a whole field. Blanks go as '+' and a
    // literal '+' as %2B. é and € go as the single bytes %E9 and %80. U+4E2D (20013) is absent
    // from that code page, so it goes as the percent-encoded reference &#20013;.
    const QByteArrayList yahooParts{"&To=ann%40example.test%2C+bob%40example.test&",
                                    "&Subj=Hi+there+%2B+caf%E9+%805+%26%2320013%3B&",
                                    "&Body=Line1%0D%0ALine2+%26+more%3D100%25&"};
    // A click adds the button's own pair SEND=Send. submit() calls post no submitter, so the other
    // rows expect only the fields.
    QTest::newRow("yahoo, Send clicked") << kYahooCompose << "compose" << yahoo << SubmitBy::Click
                                         << (yahooParts + QByteArrayList{"&SEND=Send"});
    QTest::newRow("yahoo, submit() from the program") << kYahooCompose << "compose" << yahoo
                                                      << SubmitBy::DocumentSubmit << yahooParts;
    QTest::newRow("yahoo, submit() by the page's script") << kYahooCompose << "compose" << yahoo
                                                          << SubmitBy::PageScript << yahooParts;
    QTest::newRow("yahoo, page fakes a report first") << kYahooCompose << "compose" << yahoo
                                                      << SubmitBy::SpoofedReportThenPageScript << yahooParts;

    // The lone LF in body is posted as %0D%0A.
    const QStringList hotmail{"to", "carl@example.test", "cc", "dana@example.test", "body", "y\nz"};
    QTest::newRow("hotmail, Send clicked") << kHotmailCompose << "composeform" << hotmail << SubmitBy::Click
                                           << QByteArrayList{"&to=carl%40example.test&", "&cc=dana%40example.test&",
                                                             "&body=y%0D%0Az&Send=Send"};
    // Enter in a text field submits through the form's Send button, so Send=Send is posted;
    // subject holds the typed text.
    QTest::newRow("hotmail, Enter in the subject") << kHotmailCompose << "composeform" << hotmail
                                                   << SubmitBy::EnterKey
                                                   << QByteArrayList{"&subject=Typed&", "&body=y%0D%0Az&Send=Send"};
}

void TestWebBrowser::postedData()
{
    QFETCH(QString, address);
    QFETCH(QString, form);
    QFETCH(QStringList, fields);
    QFETCH(SubmitBy, by);
    QFETCH(QByteArrayList, expected);

    QVERIFY(navigateAndWait(m_browser, address));
    FixtureServer &server = FixtureServer::instance();
    // Cleared after the page load so only the submission's POST is counted.
    server.clearRequests();

    QList<Seen> seen;
    bool navigated = false;
    // Each event is stored with how many POSTs the server already had and whether navigation had
    // completed. That proves the event is raised before the request leaves.
    connect(m_browser, &WebBrowser::BeforeNavigate2, this, [&](const QString &url, const QByteArray &post) {
        seen.append({url, post, int(server.requests("POST").size()), navigated});
    });
    // Set when the new page commits; an event recorded after this belongs to a later load.
    connect(m_browser, &WebBrowser::NavigateComplete2, this, [&] { navigated = true; });

    const HtmlElement f = m_browser->Document().Forms(form);
    // fields holds name/value pairs; i + 1 < size skips a trailing name without a value.
    for (int i = 0; i + 1 < fields.size(); i += 2)
        f.elements(fields[i]).setValue(fields[i + 1]);
    // Read before submitting, since afterwards the browser shows another page.
    const QString action = f.Action();

    QSignalSpy complete(m_browser, &WebBrowser::DocumentComplete);
    switch (by) {
    case SubmitBy::Click:
        // The two services name their submit buttons SEND and Send.
        QVERIFY(clickElement(m_browser, f.elements(form == "compose" ? "SEND" : "Send")));
        break;
    case SubmitBy::DocumentSubmit:
        f.submit();
        break;
    case SubmitBy::SpoofedReportThenPageScript:
        // The page logs a message shaped like a browser report but naming the body To=evil before
        // it submits. The event must still carry the bytes actually posted.
        m_browser->page()->runJavaScript(
            QStringLiteral("console.log('\\u0001qm:' + JSON.stringify({t: 'guess', k: 'post', a: document.forms[0].action, "
                           "b: 'To=evil', top: true}));"),
            QWebEngineScript::MainWorld);
        Q_FALLTHROUGH();
    case SubmitBy::PageScript:
        m_browser->page()->runJavaScript(QStringLiteral("document.forms[0].submit();"), QWebEngineScript::MainWorld);
        break;
    case SubmitBy::EnterKey:
        QVERIFY(typeInto(m_browser, f.elements("subject"), "Typed"));
        // Keys go to the view's focus proxy, the widget that takes input for the web view.
        QTest::keyClick(m_browser->view()->focusProxy(), Qt::Key_Return);
        break;
    }
    // Waits for a completed, idle page, which covers the redirect after the POST.
    QVERIFY(waitUntil([&] { return complete.count() > 0 && !m_browser->Busy(); }));

    const auto posts = server.requests("POST");
    // Exactly one POST: the logged message sends nothing, and no submission is doubled.
    QCOMPARE(posts.size(), 1);
    for (const QByteArray &piece : expected)
        QVERIFY2(posts[0].body.contains(piece), posts[0].body.constData());
    // One event for the submission (the redirect after it raises none), with
    // the very bytes the server received, raised before the server had them.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].url, action);
    QCOMPARE(seen[0].post, posts[0].body);
    QCOMPARE(seen[0].serverPostsBefore, 0);
    QCOMPARE(seen[0].afterNavigateComplete, false);
}

void TestWebBrowser::postedDataOfOtherEncodings_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("sameAsServer");
    QTest::addColumn<QByteArray>("post");

    // text/plain posts raw lines joined by CR LF with no escaping, é as the byte 0xE9 of the
    // form's windows-1252.
    QTest::newRow("text/plain") << "plain" << true << QByteArray("To=a b\r\nBody=x\r\ny \xe9\r\n");
    // accept-charset ISO-8859-1 overrides the page's UTF-8 meta, so é goes as %E9.
    QTest::newRow("code page named by the form") << "latin" << true << QByteArray("To=a+b&Body=x%0D%0Ay+%E9");
    // Without accept-charset the page's UTF-8 applies and é goes as %C3%A9.
    QTest::newRow("UTF-8 page") << "utf8" << true << QByteArray("To=a+b&Body=x%0D%0Ay+%C3%A9");
    // The multipart body carries a boundary of the engine's choosing; the
    // event gives the same fields in the usual encoding.
    QTest::newRow("multipart") << "multi" << false << QByteArray("To=a+b&Body=x%0D%0Ay+%C3%A9");
}

void TestWebBrowser::postedDataOfOtherEncodings()
{
    QFETCH(QString, form);
    QFETCH(bool, sameAsServer);
    QFETCH(QByteArray, post);
    // Each form is closed by the shared field markup, so all four post To=a b and the Body the
    // test sets.
    const QByteArray fields = "<input name=\"To\" value=\"a b\"><textarea name=\"Body\"></textarea></form>";
    const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body>"
        "<form name=\"plain\" method=\"post\" action=\"/fixture/echo\" enctype=\"text/plain\" accept-charset=\"windows-1252\">" + fields +
        "<form name=\"latin\" method=\"post\" action=\"/fixture/echo\" accept-charset=\"ISO-8859-1\">" + fields +
        "<form name=\"utf8\" method=\"post\" action=\"/fixture/echo\">" + fields +
        "<form name=\"multi\" method=\"post\" action=\"/fixture/echo\" enctype=\"multipart/form-data\">" + fields +
        "</body></html>";
    FixtureServer &server = FixtureServer::instance();
    server.route(QStringLiteral("forms.test/page"), FixtureResponse::html(page));
    QVERIFY(navigateAndWait(m_browser, QStringLiteral("http://forms.test/page")));
    server.clearRequests();

    QList<QByteArray> seen;
    connect(m_browser, &WebBrowser::BeforeNavigate2, this, [&](const QString &, const QByteArray &p) { seen << p; });
    const HtmlElement f = m_browser->Document().Forms(form);
    // The LF and the é make the four encodings give different bodies.
    f.elements("Body").setValue(QStringLiteral("x\ny \u00e9"));
    QVERIFY(waitForDocument(m_browser, [&] { f.submit(); }));
    const auto posts = server.requests("POST");
    QCOMPARE(posts.size(), 1);
    // One event per submission, carrying the expected encoding of the fields.
    QCOMPARE(seen, QList<QByteArray>{post});
    if (sameAsServer)
        QCOMPARE(posts[0].body, post);
    else
        QVERIFY(posts[0].header("Content-Type").startsWith("multipart/form-data"));
}

// The engine reports a submission into a frame as a navigation of type
// "other"; its event carries the posted data all the same, each time.
void TestWebBrowser::postedDataOfFormPostingIntoFrame()
{
    const QByteArray page = "<html><body><form name=\"f\" method=\"post\" action=\"/fixture/echo?framed=1\" target=\"sub\">"
        "<input name=\"To\" value=\"a b\"></form><iframe name=\"sub\"></iframe></body></html>";
    FixtureServer &server = FixtureServer::instance();
    server.route(QStringLiteral("forms.test/framed"), FixtureResponse::html(page));
    QVERIFY(navigateAndWait(m_browser, QStringLiteral("http://forms.test/framed")));
    server.clearRequests();

    QList<Seen> seen;
    connect(m_browser, &WebBrowser::BeforeNavigate2, this,
            [&](const QString &url, const QByteArray &post) { seen.append({url, post}); });
    const HtmlElement f = m_browser->Document().Forms("f");
    // Submits twice and waits for each POST, so each submission must raise its own event.
    for (int n = 1; n <= 2; ++n) {
        f.submit();
        QVERIFY(waitUntil([&] { return server.requests("POST").size() == n; }));
    }
    QCOMPARE(seen.size(), 2);
    for (const Seen &s : seen) {
        QCOMPARE(s.url, QStringLiteral("http://forms.test/fixture/echo?framed=1"));
        QCOMPARE(s.post, QByteArray("To=a+b"));
    }
    // Posting into the frame leaves the top-level location unchanged.
    QCOMPARE(m_browser->LocationURL(), QStringLiteral("http://forms.test/framed"));
}

void TestWebBrowser::linksAndTypedAddressesPostNothing()
{
    // A typed address and a link click must each raise BeforeNavigate2 with an empty body.
    QList<Seen> seen;
    connect(m_browser, &WebBrowser::BeforeNavigate2, this,
            [&](const QString &url, const QByteArray &post) { seen.append({url, post}); });
    QVERIFY(navigateAndWait(m_browser, kYahooLogin));
    QVERIFY(waitForDocument(m_browser, [&] {
        QVERIFY(clickElement(m_browser, m_browser->Document().All("compose")));
    }));
    QCOMPARE(m_browser->LocationURL(), kYahooCompose);
    // Exactly two events: one for Navigate and one for the link.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].url, kYahooLogin);
    QCOMPARE(seen[1].url, kYahooCompose);
    QVERIFY(seen[0].post.isEmpty() && seen[1].post.isEmpty());
}

void TestWebBrowser::documentCallsFromEveryHandler()
{
    QMap<QString, int> answered;
    QStringList failures;
    // Asks the document for its element count from inside a handler. A count above 0 records an
    // answer; a DomError records the handler and message.
    auto ask = [&](const char *handler) {
        try {
            const int n = m_browser->Document().All().length();
            if (n > 0)
                answered[handler]++;
        } catch (const DomError &e) {
            failures << QString::fromLatin1(handler) + ": " + e.what();
        }
    };
    connect(m_browser, &WebBrowser::NavigateComplete2, this, [&] { ask("NavigateComplete2"); });
    connect(m_browser, &WebBrowser::DocumentComplete, this, [&] {
        ask("DocumentComplete");
        // A handler that waits for a page in a do-events loop also gets its answers.
        DoEvents();
        ask("DocumentComplete after DoEvents");
    });
    connect(m_browser, &WebBrowser::ProgressChange, this, [&] { ask("ProgressChange"); });
    connect(m_browser, &WebBrowser::StatusTextChange, this, [&] { ask("StatusTextChange"); });

    QElapsedTimer clock;
    clock.start();
    QVERIFY(navigateAndWait(m_browser, kHotmailHome));
    QVERIFY(waitFrames(m_browser));
    const QRect link = m_browser->Document().All("inbox").boundingRect();
    QWidget *target = m_browser->view()->focusProxy();
    // The point is mapped from browser to focus-proxy coordinates. The wait below relies on this
    // hover raising StatusTextChange.
    QTest::mouseMove(target, target->mapFrom(m_browser, link.center()));
    QVERIFY(waitUntil([&] { return answered.contains("StatusTextChange"); }, 3000));
    // A second navigation raises the other events again while their handlers ask.
    QVERIFY(navigateAndWait(m_browser, kYahooCompose));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("; ")));
    for (const char *handler : {"NavigateComplete2", "DocumentComplete", "DocumentComplete after DoEvents",
                                "ProgressChange", "StatusTextChange"})
        QVERIFY2(answered.value(handler) > 0, handler);
    // The whole run must stay under 8 s, so a handler's call that stalls for long fails the test.
    QVERIFY(clock.elapsed() < 8000);
}

// Inside BeforeNavigate2 a document call is refused with NotAllowed within 100 ms rather than
// hanging. The new page answers afterwards.
void TestWebBrowser::beforeNavigateHandlerCannotUseTheDocument()
{
    QVERIFY(navigateAndWait(m_browser, kYahooLogin));
    int refused = 0;
    qint64 longest = 0;
    connect(m_browser, &WebBrowser::BeforeNavigate2, this, [&] {
        QElapsedTimer t;
        t.start();
        try {
            m_browser->Document().All().length();
        } catch (const DomError &e) {
            if (e.kind() == DomError::NotAllowed)
                ++refused;
        }
        longest = qMax(longest, t.elapsed());
    });
    QVERIFY(navigateAndWait(m_browser, kYahooInbox));
    // Exactly one refusal, for the one BeforeNavigate2 this navigation raised.
    QCOMPARE(refused, 1);
    QVERIFY(longest < 100);
    QCOMPARE(m_browser->Document().Member("messageList").Name(), QStringLiteral("messageList"));
}

// One browser's events are held while document calls on another browser run back to back. They are
// delivered at the next DoEvents.
void TestWebBrowser::browserEventsWaitForDocumentCalls()
{
    QVERIFY(navigateAndWait(m_browser, kYahooInbox));
    WebBrowser other;
    bool inCalls = false;
    int completes = 0, completesDuringCalls = 0;
    connect(&other, &WebBrowser::DocumentComplete, this, [&] {
        ++completes;
        if (inCalls)
            ++completesDuringCalls;
    });
    other.Navigate("http://www.hotmail.test/fixture/slow?ms=100");

    // Back-to-back document calls, no do-events point between them, until the
    // other page has loaded.
    inCalls = true;
    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    // Runs until the other page has loaded and at least 10 calls were made, or 5 s pass.
    while ((other.Busy() || calls < 10) && clock.elapsed() < 5000) {
        m_browser->Document().Member("messageList").elements().length();
        ++calls;
    }
    inCalls = false;
    // The other page finished loading during the calls even though the test processed no events.
    QVERIFY(!other.Busy());
    QCOMPARE(completes, 0);           // loaded, but the event waits for a do-events point
    DoEvents();
    QCOMPARE(completes, 1);
    // The single DocumentComplete came through DoEvents, never during a call.
    QCOMPARE(completesDuringCalls, 0);
}

void TestWebBrowser::timerTickHeldDuringDocumentCall()
{
    // A page whose text takes a while to read.
    QByteArray big = "<html><body>";
    // 20000 paragraphs make innerText take a measurable time.
    for (int i = 0; i < 20000; ++i)
        big += "<p>Line " + QByteArray::number(i) + " of a long message body with some words in it</p>";
    big += "</body></html>";
    FixtureServer::instance().route(QStringLiteral("big.test/page"), FixtureResponse::html(big));
    QVERIFY(navigateAndWait(m_browser, QStringLiteral("http://big.test/page")));

    Timer timer;
    bool inCall = false;
    int ticks = 0, ticksInsideCall = 0, ticksInsideWait = 0;
    connect(&timer, &Timer::timeout, this, [&] {
        ++ticks;
        ticksInsideCall += inCall;
        // Counts ticks delivered while InsideBrowserCall reports a browser call in progress; the
        // test expects none.
        ticksInsideWait += InsideBrowserCall();
    });
    // A 1 ms interval makes a tick fall due during the call.
    timer.setInterval(1);
    timer.setEnabled(true);
    // Makes sure the timer is ticking before the call starts.
    QVERIFY(waitUntil([&] { return ticks > 0; }));

    const int before = ticks;
    QElapsedTimer clock;
    clock.start();
    inCall = true;
    // No tick may be delivered inside this call, though one falls due while it runs.
    const QString text = m_browser->Document().body().innerText();
    inCall = false;
    const qint64 took = clock.elapsed();
    QVERIFY(text.size() > 500000);
    QVERIFY2(took >= 5, "the call was too quick to show anything");
    QCOMPARE(ticksInsideCall, 0);
    QCOMPARE(ticks, before);
    // DoEvents delivers the tick held back during the call.
    DoEvents();
    QVERIFY(ticks > before);          // the tick that fell due meanwhile
    QCOMPARE(ticksInsideWait, 0);

    // After disabling, the first spin drains any tick already queued, and the second must add
    // none.
    timer.setEnabled(false);
    spin(20);
    const int stopped = ticks;
    spin(20);
    QCOMPARE(ticks, stopped);
}

void TestWebBrowser::doEventsWaitInsideHandlers_data()
{
    QTest::addColumn<WaitFrom>("from");
    QTest::newRow("timer tick") << WaitFrom::TimerTick;
    QTest::newRow("DocumentComplete") << WaitFrom::DocumentComplete;
    QTest::newRow("NavigateComplete2") << WaitFrom::NavigateComplete;
    QTest::newRow("first ProgressChange") << WaitFrom::FirstProgress;
    QTest::newRow("queued call") << WaitFrom::QueuedCall;
}

// The program's long waits: a handler sends a browser to a page and polls for
// its form in a do-events loop, as the compose-form filler does.
void TestWebBrowser::doEventsWaitInsideHandlers()
{
    QFETCH(WaitFrom, from);
    WebBrowser compose;
    QElapsedTimer plain;
    plain.start();
    // plainLoad measures an ordinary load in this run; it is the yardstick for the handler's wait.
    QVERIFY(navigateAndWait(&compose, kHotmailHome));
    const qint64 plainLoad = plain.elapsed();
    bool started = false, filled = false;
    qint64 took = -1;
    // Navigates compose, then polls with DoEvents until the To field can be found and set, or 30 s
    // pass. took records the time. started keeps repeated events from running it twice.
    auto fill = [&] {
        if (started)
            return;
        started = true;
        QElapsedTimer clock;
        clock.start();
        compose.Navigate(kYahooCompose);
        while (clock.elapsed() < 30000) {
            DoEvents();
            try {
                const HtmlElement to = compose.Document().Forms("compose").elements("To");
                to.setValue("ann@example.test");
                filled = to.value() == "ann@example.test";
                break;
            } catch (const DomError &) {
            }
        }
        took = clock.elapsed();
    };

    Timer timer;
    // The timer disables itself before filling so later ticks do not re-enter the long wait.
    connect(&timer, &Timer::timeout, this, [&] { timer.setEnabled(false); fill(); });
    connect(m_browser, &WebBrowser::DocumentComplete, this, [&] { if (from == WaitFrom::DocumentComplete) fill(); });
    connect(m_browser, &WebBrowser::NavigateComplete2, this, [&] { if (from == WaitFrom::NavigateComplete) fill(); });
    connect(m_browser, &WebBrowser::ProgressChange, this, [&] { if (from == WaitFrom::FirstProgress) fill(); });
    // The event cases make m_browser navigate so its events fire and call fill from inside their
    // handlers.
    switch (from) {
    case WaitFrom::TimerTick:
        timer.setInterval(10);
        timer.setEnabled(true);
        break;
    case WaitFrom::QueuedCall:
        // Queued so fill runs from the event loop rather than directly from the test.
        QMetaObject::invokeMethod(this, fill, Qt::QueuedConnection);
        break;
    default:
        m_browser->Navigate(kYahooLogin);
        break;
    }
    // took stays -1 until fill has finished its loop.
    QVERIFY(waitUntil([&] { return took >= 0; }, 30000));
    QVERIFY(filled);
    // About as long as a plain page load, measured on this machine: a wait that
    // only got its page from one of the browser's safety limits takes 5 s more.
    QVERIFY2(took < 3 * plainLoad + 2000,
             qPrintable(QStringLiteral("%1 ms, a plain load %2 ms").arg(took).arg(plainLoad)));
}

QM_WEB_TEST_MAIN(TestWebBrowser)
#include "tst_web_browser.moc"
