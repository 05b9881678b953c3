// The tab pages, the browser toolbar, the address bar and the window's keys
// on a real main window with real browsers and the fixture server.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/htmldom.h"
#include "platform/msgbox.h"
#include "platform/webbrowser.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace qm::test;
using qm::MainForm;
using qm::WebBrowser;

namespace {

// A fixture page that has no compose form, used as a neutral starting page.
const QString kEcho = QStringLiteral("http://mail.yahoo.test/fixture/echo");
// The compose path with a capital C, which initTestCase routes to the same compose file.
const QString kYahooCapitalCompose = QStringLiteral("http://mail.yahoo.test/ym/Compose");
const QString kYahooCalendar = QString::fromLatin1(qm::kYahooCalendarPage);
const QString kHotmailCalendar = QString::fromLatin1(qm::kHotmailCalendarPage);
// The saved file's name is four parts joined by "&&". savedMessagesTab expects the list to show
// exactly one row for this file.
const QString kSavedName = QStringLiteral("Alice&&Lunch&&Mon, 1 Jan 2024&&me.htm");

} // namespace

// All tests share one main window, started once in initTestCase. init puts it back on tab 1 and
// clears the recorded requests, so the request counts in each test start at zero.
class TestMainFormTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void pageSwitch_data();
    void pageSwitch();
    void composeTab_data();
    void composeTab();
    void savedMessagesTab();
    void calendarTab_data();
    void calendarTab();

    void goButton_data();
    void goButton();
    void serviceButtons_data();
    void serviceButtons();
    void refreshAndStopActOnBothBrowsers();
    void backAndForward();
    void enterInAddressBar();
    void tabKeyInsertsNothing_data();
    void tabKeyInsertsNothing();

private:
    // The fixture owns the window; the pointer is only valid until cleanupTestCase resets the
    // fixture.
    MainForm *m = nullptr;
    std::unique_ptr<MainFormFixture> m_fixture;

    // Waits until all four browsers have finished loading, for at most 10000 ms; false means the
    // time ran out.
    bool settle();
    bool loadMail(const QString &address)
    {
        m->WebBrowser1->Navigate(address);
        return settle();
    }
    bool loadCompose(const QString &address)
    {
        m->WebBrowser3->Navigate(address);
        return settle();
    }
    QString composeField(const QString &form, const QString &field)
    {
        return m->WebBrowser3->Document().Forms(form).elements(field).value();
    }
    // Returns the number of GET requests the fixture server recorded for the given path since it
    // was last cleared.
    int requestCount(const QString &path) const
    {
        return int(FixtureServer::instance().requests("GET", path).size());
    }
    // Page requests to either calendar (not its icon).
    static int calendarLoads()
    {
        // Only requests for "/" on a calendar host count, so the calendar icon's own request does
        // not.
        int n = 0;
        for (const FixtureRequest &r : FixtureServer::instance().requests("GET", QStringLiteral("calendar.")))
            n += r.path == u"/";
        return n;
    }
};

bool TestMainFormTabs::settle()
{
    return settleBrowsers({m->WebBrowser1, m->WebBrowser2, m->WebBrowser3, m->WebBrowser4}, 10000);
}

void TestMainFormTabs::initTestCase()
{
    // Both capitalisations of the compose path serve the same file, with a windows-1252 content
    // type. The two calendar hosts get small pages of their own.
    FixtureServer &server = FixtureServer::instance();
    const QByteArray ansi = "text/html; charset=windows-1252";
    server.route(QStringLiteral("mail.yahoo.test/ym/Compose"),
                 FixtureResponse::file(QStringLiteral("yahoo/compose.htm"), ansi));
    server.route(QStringLiteral("mail.yahoo.test/YM/compose"),
                 FixtureResponse::file(QStringLiteral("yahoo/compose.htm"), ansi));
    server.route(QStringLiteral("calendar.yahoo.com/"),
                 FixtureResponse::html("<html><body><h1>Yahoo! Calendar</h1></body></html>"));
    server.route(QStringLiteral("calendar.msn.com/"),
                 FixtureResponse::html("<html><body><h1>MSN Calendar</h1></body></html>"));

    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    // "gotoinbox" set to "0" keeps the startup from navigating the mail browser by itself.
    m_fixture->setSetting(QStringLiteral("gotoinbox"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    QVERIFY(settle());
    m->activateWindow();
    // The key tests further down need the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(m));
}

void TestMainFormTabs::cleanupTestCase()
{
    m_fixture.reset();
}

void TestMainFormTabs::init()
{
    // Each test starts with no pending insert, on tab 1, with settled browsers and an empty
    // request log.
    m->did_insert = false;
    m->TabStrip2->selectTab(1);
    QVERIFY(settle());
    FixtureServer::instance().clearRequests();
}

// "shown" lists the object names of the pages that must be visible on that tab. The first row
// switches from code, and the others click the tab.
void TestMainFormTabs::pageSwitch_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("1 Inbox/Login, from code") << 1 << false << QStringList{"WebBrowser1"};
    QTest::newRow("2 Compose") << 2 << true << QStringList{"WebBrowser3"};
    QTest::newRow("3 Saved Message Folders")
        << 3 << true << QStringList{"ListMsg", "Picture2", "Picture3", "WebBrowser2"};
    QTest::newRow("4 Calendar") << 4 << true << QStringList{"WebBrowser4"};
    QTest::newRow("5 Settings") << 5 << true << QStringList{"PictureSettings"};
}

void TestMainFormTabs::pageSwitch()
{
    QFETCH(int, tab);
    QFETCH(bool, byClick);
    QFETCH(QStringList, shown);

    // These lines set up state that any tab switch must clear: the saved label, the text in panel
    // 2, and the spam editor opened by Command7_Click.
    m->LabelSaved->show();
    m->setPanelText(2, QStringLiteral("Msg Saved"));
    m->Command7_Click();
    QVERIFY(!m->TextSpam->isHidden());
    QVERIFY(!m->SpamClose->isHidden());

    if (byClick)
        QTest::mouseClick(m->TabStrip2->bar(), Qt::LeftButton, {}, m->TabStrip2->bar()->tabRect(tab - 1).center());
    else
        m->TabStrip2->selectTab(tab);
    QCOMPARE(m->TabStrip2->SelectedIndex(), tab);

    const QList<QWidget *> pages{m->WebBrowser1, m->ListMsg, m->Picture2, m->Picture3,
                                 m->WebBrowser2, m->WebBrowser3, m->WebBrowser4, m->PictureSettings};
    // Both isHidden and isVisible are checked, because isVisible also depends on every parent
    // being shown.
    for (QWidget *page : pages) {
        const bool expected = shown.contains(page->objectName());
        QVERIFY2(page->isHidden() != expected, qPrintable(page->objectName()));
        QVERIFY2(page->isVisible() == expected, qPrintable(page->objectName()));
    }
    QVERIFY(m->LabelSaved->isHidden());
    QCOMPARE(m->panelText(2), QString());
    QVERIFY(m->TextSpam->isHidden());
    QVERIFY(m->SpamClose->isHidden());
    QVERIFY(settle());
}

// "asked" records the reply given to the replace question. 1 means the question was asked and
// answered yes, 2 means answered no, and 0 means it must not be asked at all.
void TestMainFormTabs::composeTab_data()
{
    QTest::addColumn<bool>("didInsert");
    QTest::addColumn<QString>("mailAddress");
    QTest::addColumn<QString>("composeBefore");
    QTest::addColumn<QString>("expected"); // "" = the compose browser is not navigated
    // The text in the form is the user's: the switch asks and gets this
    // answer (0: no question).
    QTest::addColumn<int>("asked");

    constexpr int none = 0, yes = 1, no = 2;
    QTest::newRow("fresh compose page") << false << kYahooInbox << kYahooCompose << kYahooCompose
                                        << yes;
    QTest::newRow("typed message kept") << false << kYahooInbox << kYahooCompose << QString()
                                        << no;
    QTest::newRow("right after a fill") << true << kYahooInbox << kYahooCompose << QString() << none;
    QTest::newRow("fill, no compose page shown") << true << kYahooInbox << kEcho << kYahooCompose << none;
    QTest::newRow("fill, Compose in capitals") << true << kYahooInbox << kYahooCapitalCompose << kYahooCompose
                                               << none;
    QTest::newRow("hotmail") << false << kHotmailInbox << kYahooCompose << kHotmailCompose << none;
    // The mail address's "YM" prefix is kept in the compose address exactly as written.
    QTest::newRow("prefix taken as written")
        << false << QStringLiteral("http://mail.yahoo.test/YM/ShowFolder?") << kYahooCompose
        << QStringLiteral("http://mail.yahoo.test/YM/compose") << yes;
    // With a mail address that has no site prefix, the compose browser is left where it was.
    QTest::newRow("mail address without site prefix")
        << false << QStringLiteral("http://www.hotmail.test/index.htm") << kYahooCompose << QString() << none;
}

void TestMainFormTabs::composeTab()
{
    QFETCH(bool, didInsert);
    QFETCH(QString, mailAddress);
    QFETCH(QString, composeBefore);
    QFETCH(QString, expected);
    QFETCH(int, asked);

    QVERIFY(loadMail(mailAddress));
    QVERIFY(loadCompose(composeBefore));
    // "ompose" matches both "Compose" and "compose". kEcho has no compose form, so nothing is
    // typed there.
    const bool yahooForm = composeBefore.contains(QLatin1String("ompose"));
    const QString typed = QStringLiteral("filled@example.test");
    if (yahooForm)
        m->WebBrowser3->Document().Forms(QStringLiteral("compose")).elements(QStringLiteral("To")).setValue(typed);
    // With an empty "expected", QUrl("").path() is empty, and this count is never compared.
    const int composeLoadsBefore = requestCount(QUrl(expected).path());
    QSignalSpy loads(m->WebBrowser3, &WebBrowser::NavigateComplete2);

    qm::msgbox_seam::clear();
    // Rows with no question still set an answer, but it must go unused, since shownTexts has to
    // come back empty.
    qm::msgbox_seam::setAutoAnswer(asked == 1 ? qm::MsgAnswer::Yes : qm::MsgAnswer::No);
    const auto answered = qScopeGuard([] { qm::msgbox_seam::clear(); });
    m->did_insert = didInsert;
    m->TabStrip2->selectTab(2);
    // Switching to the compose tab always clears did_insert, whatever happened.
    QVERIFY(!m->did_insert);
    QCOMPARE(qm::msgbox_seam::shownTexts(),
             asked ? QStringList{"Replace the message you are writing with the new message?"} : QStringList());
    QVERIFY(m->WebBrowser3->isVisible());
    QVERIFY(settle());

    // NavigateComplete2 must fire once when the compose page is loaded again, and never otherwise.
    QCOMPARE(loads.count(), expected.isEmpty() ? 0 : 1);
    if (expected.isEmpty()) {
        QCOMPARE(m->WebBrowser3->LocationURL(), composeBefore);
        // The typed text survives when a fill just happened or when the user answered no.
        if (didInsert || asked == 2)
            QCOMPARE(composeField(QStringLiteral("compose"), QStringLiteral("To")), typed);
    } else {
        QCOMPARE(m->WebBrowser3->LocationURL(), expected);
        // The load must have reached the server, not just come from the browser's cache.
        QCOMPARE(requestCount(QUrl(expected).path()), composeLoadsBefore + 1);
        if (expected.contains(QLatin1String("yahoo")))
            QCOMPARE(composeField(QStringLiteral("compose"), QStringLiteral("To")), QString());
    }
}

// Writes one saved message into the "Saved" folder, and the guard deletes it afterwards. The test
// then checks when the message list takes the keyboard focus on tab 3.
void TestMainFormTabs::savedMessagesTab()
{
    const QString folder = m_fixture->progDir() + QStringLiteral("savedmgs/Saved/");
    QFile file(folder + kSavedName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<div id=from>Alice</div><div id=subject>Lunch</div><div id=body>See you</div>");
    file.close();
    auto removeFile = qScopeGuard([&] { QFile::remove(folder + kSavedName); });
    QCOMPARE(m->ComboFolders2->Text(), QStringLiteral("Saved"));

    // The list shows the folder as it is now; the preview is empty, so the
    // list does not take the focus.
    QVERIFY(waitForDocument(m->WebBrowser2, [&] {
        m->WebBrowser2->Navigate(m_fixture->progDir() + QStringLiteral("BlankMsg.htm"));
    }));
    // Clearing the list first means the count of 1 shows it is filled again from disk when the tab
    // is shown.
    m->ListMsg->clear();
    m->AddressCombo->setFocus();
    m->TabStrip2->selectTab(3);
    QCOMPARE(m->ListMsg->topLevelItemCount(), 1);
    QVERIFY(m->ListMsg->isVisible());
    QVERIFY(m->Picture2->isVisible());
    QVERIFY(m->WebBrowser2->isVisible());
    QVERIFY(!m->ListMsg->hasFocus());
    // The URL is lowercased before matching, so the case of the file path does not matter.
    QVERIFY(waitUntil([this] { return m->WebBrowser2->LocationURL().toLower().contains("blankmsg.htm"); }));
    QVERIFY(settle());
    QVERIFY(!m->ListMsg->hasFocus());

    // A message loaded into the shown preview hands the focus back to the list.
    m->AddressCombo->setFocus();
    QVERIFY(waitForDocument(m->WebBrowser2, [&] { m->WebBrowser2->Navigate(folder + kSavedName); }));
    // Loading a message into the visible preview moves the focus to the list, which may take up to
    // 2000 ms.
    QVERIFY(waitUntil([this] { return m->ListMsg->hasFocus(); }, 2000));

    // Coming back while a message was previewed: the list takes the focus.
    m->TabStrip2->selectTab(1);
    m->AddressCombo->setFocus();
    QVERIFY(!m->ListMsg->hasFocus());
    m->TabStrip2->selectTab(3);
    QVERIFY(m->ListMsg->hasFocus());
    QVERIFY(settle());
}

// The Yahoo calendar is chosen only on a lowercase match, so an address with "Yahoo" only in
// capitals gets the Hotmail calendar.
void TestMainFormTabs::calendarTab_data()
{
    QTest::addColumn<QString>("mailAddress");
    QTest::addColumn<QString>("calendar");
    QTest::newRow("yahoo") << kYahooInbox << kYahooCalendar;
    QTest::newRow("hotmail") << kHotmailInbox << kHotmailCalendar;
    QTest::newRow("Yahoo only in capitals")
        << QStringLiteral("http://mail.example.test/Yahoo/ShowFolder") << kHotmailCalendar;
}

void TestMainFormTabs::calendarTab()
{
    QFETCH(QString, mailAddress);
    QFETCH(QString, calendar);
    QVERIFY(loadMail(mailAddress));
    // The calendar browser starts on a page that is not a calendar, so the first visit to the tab
    // must load the calendar, and the request log is cleared after that.
    m->WebBrowser4->Navigate(kEcho);
    QVERIFY(settle());
    FixtureServer::instance().clearRequests();

    m->TabStrip2->selectTab(4);
    QVERIFY(settle());
    QCOMPARE(m->WebBrowser4->LocationURL(), calendar);
    QCOMPARE(calendarLoads(), 1);

    // Later visits keep the calendar as it is, whatever the mail tab shows.
    m->TabStrip2->selectTab(1);
    QVERIFY(loadMail(calendar == kYahooCalendar ? kHotmailInbox : kYahooInbox));
    m->TabStrip2->selectTab(4);
    // Busy being false right after the switch shows that the later visit starts no navigation at
    // all.
    QVERIFY(!m->WebBrowser4->Busy());
    QVERIFY(settle());
    QCOMPARE(m->WebBrowser4->LocationURL(), calendar);
    QCOMPARE(calendarLoads(), 1);
}

void TestMainFormTabs::goButton_data()
{
    QTest::addColumn<int>("fromTab");
    QTest::newRow("from the saved messages") << 3;
    QTest::newRow("from the mail tab") << 1;
}

void TestMainFormTabs::goButton()
{
    QFETCH(int, fromTab);
    QVERIFY(loadMail(kYahooInbox));
    m->TabStrip2->selectTab(fromTab);
    QVERIFY(settle());
    m->AddressCombo->setText(kYahooMessage);
    // Only a real switch emits Click, so going from tab 3 gives one and staying on tab 1 gives
    // none.
    QSignalSpy switches(m->TabStrip2, &qm::TabStrip::Click);

    m->toolbar1Button(QStringLiteral("go"))->trigger();
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QCOMPARE(switches.count(), fromTab == 1 ? 0 : 1);
    QVERIFY(m->WebBrowser1->isVisible());
    QVERIFY(m->ListMsg->isHidden());
    QVERIFY(settle());
    QCOMPARE(m->WebBrowser1->LocationURL(), kYahooMessage);
}

void TestMainFormTabs::serviceButtons_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

// The toolbar button opens the service's start page as currently written in TextYahoo or
// TextHotmail, not the text typed in the address bar. The request count checks that the typed host
// was never asked for.
void TestMainFormTabs::serviceButtons()
{
    QFETCH(QString, key);
    const bool yahoo = key == u"yahoo";
    qm::TextBox *start = yahoo ? m->TextYahoo : m->TextHotmail;
    const QString oldStart = start->Text();
    auto restore = qScopeGuard([&] { start->setText(oldStart); });
    // An edit of the start page made during this run counts.
    const QString edited = yahoo ? kYahooMessage : kHotmailMessage;
    start->setText(edited);
    m->TabStrip2->selectTab(5);
    m->AddressCombo->setText(QStringLiteral("http://typed.test/not/this"));

    m->toolbar1Button(key)->trigger();
    QCOMPARE(m->AddressCombo->Text(), edited);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QVERIFY(m->WebBrowser1->isVisible());
    QVERIFY(settle());
    QCOMPARE(m->WebBrowser1->LocationURL(), edited);
    QCOMPARE(requestCount(QStringLiteral("typed.test")), 0);
}

void TestMainFormTabs::refreshAndStopActOnBothBrowsers()
{
    QVERIFY(loadMail(kYahooMessage));
    QVERIFY(loadCompose(kYahooCompose));
    m->TabStrip2->selectTab(5);
    QVERIFY(settle());
    FixtureServer::instance().clearRequests();

    // Refresh reloads both the mail browser and the compose browser, even while the settings tab
    // is in front.
    m->toolbar1Button(QStringLiteral("refresh"))->trigger();
    QVERIFY(settle());
    QCOMPARE(requestCount(QStringLiteral("/ym/ShowLetter")), 1);
    QCOMPARE(requestCount(QStringLiteral("/ym/compose")), 1);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 5);
    QCOMPARE(m->WebBrowser1->LocationURL(), kYahooMessage);
    QCOMPARE(m->WebBrowser3->LocationURL(), kYahooCompose);

    // Stop ends both loads; each browser keeps the page it showed.
    m->WebBrowser1->Navigate(QStringLiteral("http://mail.yahoo.test/fixture/slow?ms=3000&b=1"));
    m->WebBrowser3->Navigate(QStringLiteral("http://mail.yahoo.test/fixture/slow?ms=3000&b=3"));
    // Both slow requests must have reached the server before Stop is pressed, or Stop would have
    // nothing to end.
    QVERIFY(waitUntil([this] { return requestCount(QStringLiteral("/fixture/slow")) == 2; }));
    m->toolbar1Button(QStringLiteral("stop"))->trigger();
    QVERIFY(!m->WebBrowser1->Busy());
    QVERIFY(!m->WebBrowser3->Busy());
    // The short spin lets any late navigation events arrive before the URLs are compared.
    spin(200);
    QCOMPARE(m->WebBrowser1->LocationURL(), kYahooMessage);
    QCOMPARE(m->WebBrowser3->LocationURL(), kYahooCompose);
    QVERIFY(settle());
}

void TestMainFormTabs::backAndForward()
{
    QVERIFY(loadMail(kHotmailInbox));
    QVERIFY(loadMail(kHotmailMessage));
    m->TabStrip2->selectTab(5);
    QSignalSpy switches(m->TabStrip2, &qm::TabStrip::Click);

    // Back and Forward act on the mail browser without switching tabs; the spy below counts any
    // switch.
    m->toolbar1Button(QStringLiteral("back"))->trigger();
    QVERIFY(settle());
    QCOMPARE(m->WebBrowser1->LocationURL(), kHotmailInbox);
    QCOMPARE(m->AddressCombo->Text(), kHotmailInbox);
    m->toolbar1Button(QStringLiteral("forward"))->trigger();
    QVERIFY(settle());
    QCOMPARE(m->WebBrowser1->LocationURL(), kHotmailMessage);
    // Without a later page nothing happens.
    m->toolbar1Button(QStringLiteral("forward"))->trigger();
    QVERIFY(!m->WebBrowser1->Busy());
    QCOMPARE(switches.count(), 0);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 5);
}

void TestMainFormTabs::enterInAddressBar()
{
    QVERIFY(loadMail(kYahooInbox));
    m->TabStrip2->selectTab(2);
    QVERIFY(settle());
    QLineEdit *edit = m->AddressCombo->lineEdit();
    QVERIFY(edit);
    edit->setFocus();
    // Selecting all first makes the typed keys replace what the address bar already holds.
    edit->selectAll();
    QTest::keyClicks(edit, kYahooMessage);
    QCOMPARE(m->AddressCombo->Text(), kYahooMessage);
    // Return navigates the mail browser but leaves the compose tab in front.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(settle());
    QCOMPARE(m->WebBrowser1->LocationURL(), kYahooMessage);
    // The compose page stays in front.
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QVERIFY(m->WebBrowser3->isVisible());
    QVERIFY(m->WebBrowser1->isHidden());
}

void TestMainFormTabs::tabKeyInsertsNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("keyword editor") << "TextSpam";
    QTest::newRow("cell editor") << "TextEdit";
}

void TestMainFormTabs::tabKeyInsertsNothing()
{
    QFETCH(QString, control);
    const bool spam = control == u"TextSpam";
    m->TabStrip2->selectTab(5);
    if (spam)
        m->Command7_Click();
    else
        m->TextEdit->show();
    // The static_cast gives both branches one type so that the ternary compiles.
    QWidget *w = spam ? static_cast<QWidget *>(m->TextSpam) : m->TextEdit;
    auto text = [this, spam] { return spam ? m->TextSpam->Text() : m->TextEdit->Text(); };
    w->setFocus();
    // Focus changes arrive through events, so the test waits for them and spins a little before
    // recording the starting text.
    QVERIFY(waitUntil([w] { return w->hasFocus(); }, 2000));
    spin(20);
    const QString before = text();
    const int row = m->MSFlexGrid1->Row();
    const int col = m->MSFlexGrid1->Col();
    const QString cell = m->MSFlexGrid1->TextMatrix(row, col);

    QTest::keyClick(w, Qt::Key_Tab);
    if (spam) {
        // For the spam editor, Tab is pressed a second time after moving to the end of the text,
        // so it is tried at both places.
        QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    QVERIFY(!text().contains(QLatin1Char('\t')));
    // The cell the editor stood on keeps its text (the editor may have moved on).
    QCOMPARE(m->MSFlexGrid1->TextMatrix(row, col), cell);
    if (spam) {
        // Nothing moved either: the keyword editor keeps the focus and its text.
        QVERIFY(w->hasFocus());
        QCOMPARE(text(), before);
        // Other keys still type.
        QTest::keyClick(w, Qt::Key_X);
        QCOMPARE(text(), before + QLatin1Char('x'));
        // Restores the text and closes the spam editor, so later tests start with it closed.
        m->TextSpam->setText(before);
        m->SpamClose_Click();
    }
}

QM_WEB_TEST_MAIN(TestMainFormTabs)
#include "tst_mainform_tabs.moc"
