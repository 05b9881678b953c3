// The main window's browser events on real browsers and the fixture server:
// what a completed mail-tab navigation does (address bar, save notice, inbox
// redirect, compose preload), compose-form clearing, progress and status text.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "automation/sitepages.h"
#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include <memory>

using namespace qm::test;
using qm::MainForm;
using qm::WebBrowser;

namespace {

// A fixture page that is no compose page. Rows load it in the compose tab when a preload should
// have something to do.
const QString kEcho = QStringLiteral("http://mail.yahoo.test/fixture/echo");
// Differs from the site's compose address only in the case of "Compose". The composePreload row
// expects a page here to be replaced by the lower-case compose page, so the compose tab's address
// is compared case-sensitively.
const QString kYahooCapitalCompose = QStringLiteral("http://mail.yahoo.test/ym/Compose");
// A Yahoo! compose page served from a file. The clearComposeForm row using it keeps the plain text
// in a form field named "PlainMsg", not in an element "plainmsg".
const QString kYahooNoPlain = QStringLiteral("http://mail.yahoo.test/ym/compose-noplain");
// Served by initTestCase from an inline form that has no "cc" field. It shows where the clearing
// stops.
const QString kHotmailNoCc = QStringLiteral("http://www.hotmail.test/cgi-bin/compose-nocc");
// Content type for the file fixtures, so the browser decodes them as windows-1252.
const QByteArray kAnsi = "text/html; charset=windows-1252";

// Counts the times a widget is hidden.
class HideCounter : public QObject
{
public:
    // Counting starts when the counter is made, so only hides that happen afterwards are counted.
    explicit HideCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            ++count;
        // Returning false lets the hide reach the widget; the counter only watches.
        return false;
    }
};

} // namespace

// One main window, started in initTestCase, serves every slot. init puts back the state the slots
// change, and each slot drives the window's browsers and reads back its widgets and the fixture
// server's request log.
class TestMainFormEventsWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void completedNavigationResetsNotices_data();
    void completedNavigationResetsNotices();
    void inboxRedirect_data();
    void inboxRedirect();
    void composePreload_data();
    void composePreload();
    void clearComposeForm_data();
    void clearComposeForm();
    void progress_data();
    void progress();
    void progressOfRealLoadEndsHidden();
    void statusTextOfVisibleBrowserOnly();

private:
    // Owned by m_fixture. It stays valid until cleanupTestCase resets the fixture.
    MainForm *m = nullptr;
    std::unique_ptr<MainFormFixture> m_fixture;

    bool settle();
    // Loads the mail tab's browser (WebBrowser1) and returns whether all browsers settled within
    // 10 s.
    bool loadMail(const QString &address);
    // Same as loadMail, for the compose tab's browser (WebBrowser3).
    bool loadCompose(const QString &address);
    // A local file that belongs to no mail service. Slots use it as a neutral page.
    QString welcomePage() const { return m_fixture->progDir() + QStringLiteral("welcome.htm"); }
    // Turns the "welcome" placeholder of a data row into the welcome page's file URL and returns
    // any other row value as it is.
    QString composeUrl(const QString &row) const
    {
        return row == u"welcome" ? QUrl::fromLocalFile(welcomePage()).toString() : row;
    }
};

// Waits until no browser of the window loads and no queued event starts another load.
bool TestMainFormEventsWeb::settle()
{
    // Browsers 1, 3 and 4 are waited on. WebBrowser2 is not in the list.
    return settleBrowsers({m->WebBrowser1, m->WebBrowser3, m->WebBrowser4}, 10000);
}

bool TestMainFormEventsWeb::loadMail(const QString &address)
{
    m->WebBrowser1->Navigate(address);
    return settle();
}

bool TestMainFormEventsWeb::loadCompose(const QString &address)
{
    m->WebBrowser3->Navigate(address);
    return settle();
}

// The routes are registered before the window starts, so its first loads already find them.
void TestMainFormEventsWeb::initTestCase()
{
    FixtureServer &server = FixtureServer::instance();
    server.route(QStringLiteral("mail.yahoo.test/ym/compose-noplain"),
                 FixtureResponse::file(QStringLiteral("yahoo/compose-noplain.htm"), kAnsi));
    // A Hotmail compose form that lacks its Cc field.
    FixtureResponse noCc = FixtureResponse::html(
        "<html><body><form name=\"composeform\" method=\"post\" action=\"/cgi-bin/sendmsg\">"
        "<input name=\"to\"><input name=\"subject\"><input name=\"bcc\">"
        "<textarea name=\"body\"></textarea></form></body></html>");
    server.route(QStringLiteral("www.hotmail.test/cgi-bin/compose-nocc"), noCc);
    server.route(QStringLiteral("mail.yahoo.test/ym/Compose"),
                 FixtureResponse::file(QStringLiteral("yahoo/compose.htm"), kAnsi));

    m_fixture = std::make_unique<MainFormFixture>();
    // With a "welcome" key present the start shows no first-run Welcome! dialog. "gotoinbox" 0
    // starts with the inbox redirect off.
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m_fixture->setSetting(QStringLiteral("gotoinbox"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    // Lets the start-up loads finish so that they do not reach into the first slot.
    QVERIFY(settle());
}

void TestMainFormEventsWeb::cleanupTestCase()
{
    m_fixture.reset();
}

// Each slot starts with no fill recorded, the redirect off and the mail tab (index 1) in front. It
// also starts with an empty request log, so request counts in a slot cover only its own loads.
void TestMainFormEventsWeb::init()
{
    m->did_insert = false;
    m->CheckGotoInbox->setValue(0);
    m->TabStrip2->selectTab(1);
    FixtureServer::instance().clearRequests();
}

// Service pages, an error status page and a local file all count as completed navigations that
// clear the notices.
void TestMainFormEventsWeb::completedNavigationResetsNotices_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("yahoo message") << kYahooMessage;
    QTest::newRow("hotmail inbox") << kHotmailInbox;
    QTest::newRow("error page") << QStringLiteral("http://mail.yahoo.test/fixture/status?code=404");
    QTest::newRow("welcome page") << QStringLiteral("welcome");
}

void TestMainFormEventsWeb::completedNavigationResetsNotices()
{
    QFETCH(QString, address);
    // The placeholder becomes the welcome page's path in the fixture's program directory.
    if (address == u"welcome")
        address = welcomePage();
    // Plants the three notices a completed navigation must clear: the saved label, panel 2's text
    // and unsent text in the address bar.
    m->LabelSaved->show();
    m->setPanelText(2, QStringLiteral("Msg Saved"));
    m->AddressCombo->setText(QStringLiteral("typed but not sent"));

    QSignalSpy completed(m->WebBrowser1, &WebBrowser::NavigateComplete2);
    QVERIFY(loadMail(address));
    // At least one completion is required; more are allowed.
    QVERIFY(completed.count() >= 1);
    QVERIFY(m->LabelSaved->isHidden());
    QCOMPARE(m->panelText(2), QString());
    // The address bar takes the browser's address, and the typed text is lost.
    QCOMPARE(m->AddressCombo->Text(), m->WebBrowser1->LocationURL());
    // addressToUrl gives the form the browser reports, for example a file URL for the local
    // welcome page.
    QCOMPARE(m->WebBrowser1->LocationURL(), qm::addressToUrl(address).toString());
}

// With the redirect on, the mail tab ends on the inbox; with it off, it stays on the signed-in
// page. Either way the compose tab ends on that service's compose page.
void TestMainFormEventsWeb::inboxRedirect_data()
{
    QTest::addColumn<QString>("signedIn");
    QTest::addColumn<bool>("gotoInbox");
    QTest::addColumn<QString>("mailAfter");
    QTest::addColumn<QString>("composeAfter");
    QTest::newRow("yahoo, redirect on") << kYahooLogin << true << kYahooInbox << kYahooCompose;
    QTest::newRow("yahoo, redirect off") << kYahooLogin << false << kYahooLogin << kYahooCompose;
    QTest::newRow("hotmail, redirect on") << kHotmailHome << true << kHotmailInbox << kHotmailCompose;
    QTest::newRow("hotmail, redirect off") << kHotmailHome << false << kHotmailHome << kHotmailCompose;
}

void TestMainFormEventsWeb::inboxRedirect()
{
    QFETCH(QString, signedIn);
    QFETCH(bool, gotoInbox);
    QFETCH(QString, mailAfter);
    QFETCH(QString, composeAfter);

    // The compose tab holds no compose page, so a preload has something to do.
    QVERIFY(loadCompose(kEcho));
    // Set after the compose load, per row. init sets it back to 0.
    m->CheckGotoInbox->setValue(gotoInbox ? 1 : 0);

    // What the compose browser was doing when each completed navigation's
    // handler had run (this slot is connected after the window's own).
    struct Seen { QString mail; QString bar; bool composeLoading; };
    QList<Seen> seen;
    // The lambda holds references to locals. The guard below disconnects it before they go out of
    // scope.
    auto conn = connect(m->WebBrowser1, &WebBrowser::NavigateComplete2, this, [&] {
        seen.append({m->WebBrowser1->LocationURL(), m->AddressCombo->Text(), m->WebBrowser3->Busy()});
    });
    auto disconnect = qScopeGuard([conn] { QObject::disconnect(conn); });
    // Cleared after the echo load, so the counts below cover only the sign-in navigation and what
    // it sets off.
    FixtureServer::instance().clearRequests();

    QVERIFY(loadMail(signedIn));
    QCOMPARE(m->WebBrowser1->LocationURL(), mailAfter);
    QCOMPARE(m->AddressCombo->Text(), mailAfter);
    QCOMPARE(m->WebBrowser3->LocationURL(), composeAfter);

    QVERIFY(!seen.isEmpty());
    // The first completion is the signed-in page itself, and the window's handler has already put
    // its address in the bar.
    QCOMPARE(seen.first().mail, signedIn);
    QCOMPARE(seen.first().bar, signedIn);
    // With the redirect the signed-in page leaves the compose tab alone; the
    // inbox's own completion preloads.
    QCOMPARE(seen.first().composeLoading, !gotoInbox);
    // With the redirect, the last completion is the inbox's, and the compose load is already under
    // way by then.
    if (gotoInbox) {
        QCOMPARE(seen.last().mail, mailAfter);
        QVERIFY(seen.last().composeLoading);
    }
    // The compose page is fetched exactly once, even when two completions happen.
    QCOMPARE(FixtureServer::instance().requests("GET", QUrl(composeAfter).path()).size(), 1);
    // The inbox of the signed-in page's service is fetched only when the redirect is on.
    const QString inboxPath = QUrl(signedIn == kYahooLogin ? kYahooInbox : kHotmailInbox).path();
    QCOMPARE(FixtureServer::instance().requests("GET", inboxPath).isEmpty(), !gotoInbox);
}

// A mail address in capitals ("YM/ShowFolder") still preloads, so the mail address is lower-cased
// before the site prefix is checked. A compose tab already on the site's compose page is left
// alone. The welcome page, and a Hotmail page outside the site prefix, preload nothing.
void TestMainFormEventsWeb::composePreload_data()
{
    QTest::addColumn<QString>("composeBefore");
    QTest::addColumn<QString>("mailAddress");
    QTest::addColumn<QString>("expected"); // "" = the compose browser is not navigated

    QTest::newRow("no compose page yet") << kEcho << kYahooMessage << kYahooCompose;
    QTest::newRow("site's compose page already there") << kYahooCompose << kYahooMessage << QString();
    QTest::newRow("Compose in capitals is loaded again") << kYahooCapitalCompose << kYahooMessage << kYahooCompose;
    QTest::newRow("other service's compose page") << kYahooCompose << kHotmailInbox << kHotmailCompose;
    QTest::newRow("prefix of the lower-cased address")
        << kEcho << QStringLiteral("http://mail.yahoo.test/YM/ShowFolder?box=Inbox") << kYahooCompose;
    QTest::newRow("welcome page") << kEcho << QStringLiteral("welcome") << QString();
    QTest::newRow("service page without site prefix")
        << kEcho << QStringLiteral("http://www.hotmail.test/index.htm") << QString();
}

void TestMainFormEventsWeb::composePreload()
{
    QFETCH(QString, composeBefore);
    QFETCH(QString, mailAddress);
    QFETCH(QString, expected);
    if (mailAddress == u"welcome")
        mailAddress = welcomePage();

    // The mail tab starts on a neutral page so that loading the compose page
    // below is not followed by a preload of its own.
    QVERIFY(loadMail(welcomePage()));
    QVERIFY(loadCompose(composeBefore));
    const QString before = m->WebBrowser3->LocationURL();
    // The spy is made after the compose load, so it counts only a preload set off by the mail
    // load.
    QSignalSpy composeLoads(m->WebBrowser3, &WebBrowser::NavigateComplete2);

    QVERIFY(loadMail(mailAddress));
    if (expected.isEmpty()) {
        QCOMPARE(composeLoads.count(), 0);
        QCOMPARE(m->WebBrowser3->LocationURL(), before);
    } else {
        QCOMPARE(composeLoads.count(), 1);
        QCOMPARE(m->WebBrowser3->LocationURL(), expected);
    }
    // The preload happens in the background: the mail tab stays in front.
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    // The compose browser stays hidden behind the mail tab.
    QVERIFY(m->WebBrowser3->isHidden());
}

// In the "after a fill" rows nothing is emptied and nothing flickers. Only the Yahoo! rows that
// clear hide and show the compose browser.
void TestMainFormEventsWeb::clearComposeForm_data()
{
    QTest::addColumn<QString>("mailAddress");
    QTest::addColumn<QString>("composeAddress");
    QTest::addColumn<bool>("didInsert");
    QTest::addColumn<QStringList>("fields");      // form name, then its fields in order
    QTest::addColumn<QStringList>("emptied");     // fields expected empty afterwards
    QTest::addColumn<int>("plain");               // 0 none, 1 element "plainmsg", 2 field "PlainMsg"
    QTest::addColumn<bool>("plainEmptied");
    QTest::addColumn<bool>("flickers");           // compose browser hidden and shown again

    // The first entry is the form name. The test slot takes it off before filling the fields.
    const QStringList yahoo{"compose", "To", "Cc", "Bcc", "Subj", "Body"};
    const QStringList hotmail{"composeform", "to", "cc", "bcc", "subject", "body"};
    const QStringList yahooAll{"To", "Cc", "Bcc", "Subj", "Body"};
    const QStringList hotmailAll{"to", "cc", "bcc", "subject", "body"};

    QTest::newRow("yahoo") << kYahooInbox << kYahooCompose << false << yahoo << yahooAll << 1 << true << true;
    QTest::newRow("yahoo without plainmsg element")
        << kYahooInbox << kYahooNoPlain << false << yahoo << yahooAll << 2 << true << true;
    QTest::newRow("hotmail") << kHotmailInbox << kHotmailCompose << false << hotmail << hotmailAll << 0 << false
                             << false;
    QTest::newRow("yahoo after a fill") << kYahooInbox << kYahooCompose << true << yahoo << QStringList{} << 1
                                        << false << false;
    QTest::newRow("hotmail after a fill") << kHotmailInbox << kHotmailCompose << true << hotmail << QStringList{}
                                          << 0 << false << false;
    // The service comes from the mail tab: Hotmail's form is looked for on a Yahoo! page.
    QTest::newRow("mail tab on another service")
        << welcomePage() << kYahooCompose << false << yahoo << QStringList{} << 1 << false << false;
    // The first missing field ends the clearing; the fields before it stay emptied.
    QTest::newRow("hotmail form without cc")
        << kHotmailInbox << kHotmailNoCc << false
        << QStringList{"composeform", "to", "bcc", "subject", "body"} << QStringList{"to", "subject"} << 0
        << false << false;
}

void TestMainFormEventsWeb::clearComposeForm()
{
    QFETCH(QString, mailAddress);
    QFETCH(QString, composeAddress);
    QFETCH(bool, didInsert);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, emptied);
    QFETCH(int, plain);
    QFETCH(bool, plainEmptied);
    QFETCH(bool, flickers);

    // The mail tab is loaded first because ClearComposeForm takes the service from it.
    QVERIFY(loadMail(mailAddress));
    QVERIFY(loadCompose(composeAddress));
    QCOMPARE(m->WebBrowser3->LocationURL(), composeAddress);
    // The compose page in front, as the page switch leaves it.
    m->WebBrowser3->show();
    m->WebBrowser1->hide();

    // Leaves only field names in the list for the loops below.
    const QString form = fields.takeFirst();
    qm::HtmlDocument doc = m->WebBrowser3->Document();
    // Each field gets "text of <name>", so a kept value can be told from an emptied one.
    for (const QString &field : fields)
        doc.Forms(form).elements(field).setValue(QStringLiteral("text of ") + field);
    const QString plainText = QStringLiteral("plain text");
    if (plain == 1)
        doc.All(QStringLiteral("plainmsg")).setInnerHTML(plainText);
    else if (plain == 2)
        doc.Forms(form).elements(QStringLiteral("PlainMsg")).setValue(plainText);

    // Made after the filling and the show, so only hides done by ClearComposeForm are counted.
    HideCounter hides(m->WebBrowser3);
    m->did_insert = didInsert;
    m->ClearComposeForm();

    // did_insert ends false whether or not it was set.
    QVERIFY(!m->did_insert);
    // After a fill, quillweb is left as it was. Otherwise it becomes the service of the mail tab's
    // address.
    QCOMPARE(m->quillweb, didInsert ? m->quillweb : qm::ServiceFromAddress(mailAddress));
    for (const QString &field : fields) {
        const QString value = doc.Forms(form).elements(field).value();
        // In the no-cc row, "to" and "subject" end empty while "bcc" and "body" keep their text.
        // So the clearing reaches "cc" right after "subject" and stops there.
        QCOMPARE(value, emptied.contains(field) ? QString() : QStringLiteral("text of ") + field);
    }
    if (plain == 1)
        QCOMPARE(doc.All(QStringLiteral("plainmsg")).innerHTML(), plainEmptied ? QString() : plainText);
    else if (plain == 2)
        QCOMPARE(doc.Forms(form).elements(QStringLiteral("PlainMsg")).value(), plainEmptied ? QString() : plainText);
    // One hide, and only in the flicker rows. The browser always ends shown.
    QCOMPARE(hides.count, flickers ? 1 : 0);
    QVERIFY(!m->WebBrowser3->isHidden());
    QVERIFY(m->WebBrowser3->isVisible());
}

// The bar shows only when 0 < progress < maximum. For example, 1 of 3 shows, while 0, -1, 100 of
// 100, 150 of 100 and a maximum of 0 hide it.
void TestMainFormEventsWeb::progress_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("shown");
    QTest::newRow("50 of 100") << 50 << 100 << true;
    QTest::newRow("1 of 3") << 1 << 3 << true;
    QTest::newRow("0") << 0 << 100 << false;
    QTest::newRow("-1") << -1 << 100 << false;
    QTest::newRow("at the maximum") << 100 << 100 << false;
    QTest::newRow("above the maximum") << 150 << 100 << false;
    QTest::newRow("maximum 0") << 50 << 0 << false;
}

void TestMainFormEventsWeb::progress()
{
    QFETCH(int, progress);
    QFETCH(int, maximum);
    QFETCH(bool, shown);
    // A bar left showing by an earlier report.
    emit m->WebBrowser1->ProgressChange(30, 100);
    QVERIFY(!m->Progress1->isHidden());

    emit m->WebBrowser1->ProgressChange(progress, maximum);
    QCOMPARE(!m->Progress1->isHidden(), shown);
    if (shown) {
        // A shown bar takes the reported maximum and value as they are.
        QCOMPARE(m->Progress1->maximum(), maximum);
        QCOMPARE(m->Progress1->value(), progress);
    }
    // Calls the handler directly with 0 of 0, which hides the bar before the next row.
    m->WebBrowser1_ProgressChange(0, 0);
}

void TestMainFormEventsWeb::progressOfRealLoadEndsHidden()
{
    // A real load's reports end with the bar hidden.
    QSignalSpy reports(m->WebBrowser1, &WebBrowser::ProgressChange);
    QVERIFY(loadMail(kHotmailMessage));
    QVERIFY(reports.count() > 0);
    QVERIFY(m->Progress1->isHidden());
    // Another browser's progress never drives the bar.
    emit m->WebBrowser3->ProgressChange(50, 100);
    QVERIFY(m->Progress1->isHidden());
}

// Panel 3 shows only the status text of the browser whose tab is in front. Text from the other
// three is dropped.
void TestMainFormEventsWeb::statusTextOfVisibleBrowserOnly()
{
    WebBrowser *const browsers[4] = {m->WebBrowser1, m->WebBrowser2, m->WebBrowser3, m->WebBrowser4};
    // The tab whose page shows each browser.
    const int tabOf[4] = {1, 3, 2, 4};
    for (int shown = 0; shown < 4; ++shown) {
        m->TabStrip2->selectTab(tabOf[shown]);
        const QString mine = QStringLiteral("text of browser %1").arg(shown + 1);
        emit browsers[shown]->StatusTextChange(mine);
        QCOMPARE(m->panelText(3), mine);
        for (int other = 0; other < 4; ++other) {
            if (other == shown)
                continue;
            emit browsers[other]->StatusTextChange(QStringLiteral("dropped"));
            QCOMPARE(m->panelText(3), mine);
        }
    }
    // Waits for the browsers to be idle before the slot ends.
    QVERIFY(settle());
}

QM_WEB_TEST_MAIN(TestMainFormEventsWeb)
#include "tst_mainform_events_web.moc"
