// Ticking on message lists of both services: the four commands through their
// menu handlers, the window's surface, pages that are no list, and a list
// replaced while a command runs.
#include "support/composepage.h"
#include "support/listtickpages.h"
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "platform/controls.h"

#include <QAction>
#include <QLabel>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

const QString kYahooList = QStringLiteral("http://mail.yahoo.test/ym/ticklist");
const QString kHotmailList = QStringLiteral("http://www.hotmail.test/cgi-bin/ticklist");

enum Command { Spam, Unread, Group, Uncheck };

// A list of n unticked Yahoo! Mail messages.
QByteArray bigYahooList(int n)
{
    QByteArray html = "<html><body><form name=\"messageList\"><table>";
    for (int i = 0; i < n; ++i)
        html += "<tr class=\"msgold\"><td><input type=\"checkbox\" name=\"Mid\" value=\"m" + QByteArray::number(i)
                + "\"></td><td>Sender " + QByteArray::number(i) + "</td><td>Subject</td></tr>";
    return html + "</table></form></body></html>";
}

} // namespace

class TestListTickWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void limitFromSettings();
    void commands_data();
    void commands();
    void noListForm_data();
    void noListForm();
    void failurePartWay();
    void pageReplacedWhileTicking();
    void pressOnSurface();

private:
    void run(Command c);

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestListTickWeb::initTestCase()
{
    FixtureServer &server = FixtureServer::instance();
    server.route(QStringLiteral("mail.yahoo.test/ym/ticklist"), FixtureResponse::file(QStringLiteral("listtick/yahoo.htm")));
    server.route(QStringLiteral("www.hotmail.test/cgi-bin/ticklist"),
                 FixtureResponse::file(QStringLiteral("listtick/hotmail.htm")));
    // Hotmail's list under a Yahoo! Mail address: no "messageList" there.
    server.route(QStringLiteral("mail.yahoo.test/ym/otherlist"), FixtureResponse::file(QStringLiteral("listtick/hotmail.htm")));
    server.route(QStringLiteral("mail.yahoo.test/ym/biglist/*"), FixtureResponse::html(bigYahooList(500)));
    // A "Mid" that is a button, between the boxes; a list of folders among the Hotmail rows.
    server.route(QStringLiteral("mail.yahoo.test/ym/oddlist"),
                 FixtureResponse::html("<html><body><form name=\"messageList\"><table>"
                                       "<tr><td><input type=\"checkbox\" name=\"Mid\"></td><td>row</td></tr>"
                                       "<tr><td><input type=\"checkbox\" name=\"Mid\"></td><td>row</td></tr>"
                                       "<tr><td><button type=\"button\" name=\"Mid\">x</button></td><td>row</td></tr>"
                                       "<tr><td><input type=\"checkbox\" name=\"Mid\"></td><td>row</td></tr>"
                                       "<tr><td><input type=\"checkbox\" name=\"Mid\"></td><td>row</td></tr>"
                                       "</table></form></body></html>"));
    server.route(QStringLiteral("www.hotmail.test/cgi-bin/oddlist"),
                 FixtureResponse::html("<html><body><form name=\"hotmail\"><table>"
                                       "<tr><td><input type=\"checkbox\" name=\"MSG1\"></td><td>row</td></tr>"
                                       "<tr><td><select name=\"folder\"><option>Bulk</option></select></td><td>row</td></tr>"
                                       "<tr><td><input type=\"checkbox\" name=\"MSG2\"></td><td>row</td></tr>"
                                       "</table></form></body></html>"));
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("unreadnum"), QStringLiteral("1"));
    m = m_fixture->start();
    QVERIFY(m);
    // The start page and the inbox it leads to have come: no load of the start-up
    // takes the place of a page a test goes to.
    QVERIFY(waitForMailTab(m, {kYahooInbox}));
}

void TestListTickWeb::cleanupTestCase()
{
    m_fixture.reset();
}

void TestListTickWeb::init()
{
    m->TabStrip2->selectTab(3);
}

void TestListTickWeb::run(Command c)
{
    switch (c) {
    case Spam:
        m->checkspam_Click();
        break;
    case Unread:
        m->checkunread_Click();
        break;
    case Group:
        m->checkgroup_Click();
        break;
    case Uncheck:
        m->uncheckall_Click();
        break;
    }
}

void TestListTickWeb::commands_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("unreadOnly");
    QTest::addColumn<bool>("nonEnglish");
    QTest::addColumn<int>("unreadIndex");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    const auto row = [](const char *name, const QString &address, Command c, const char *keys, bool unreadOnly,
                        bool nonEnglish, int unreadIndex, const char *before, const char *after) {
        QTest::newRow(name) << address << int(c) << QString::fromUtf8(keys) << unreadOnly << nonEnglish << unreadIndex
                            << QString::fromLatin1(before) << QString::fromLatin1(after);
    };
    const QString y = kYahooList;
    // Yahoo! Mail rows: 1 new, 2 read "pills", 3 bold, 4 four and 5 five characters above 127,
    // 6 new "prize", 7 read "owe", 8 read "Owen", 9-12 new.
    row("y spam two keys without closing comma", y, Spam, "pills,prize", false, false, 0, "FFFFFFFFFFFF", "FTFFFFFFFFFF");
    row("y spam two keys with closing comma", y, Spam, "pills,prize,", false, false, 0, "FFFFFFFFFFFF", "FTFFFTFFFFFF");
    row("y spam empty keys, non-English", y, Spam, "", false, true, 0, "FFFFFFFFFFFF", "FFFFTFFFFFFF");
    row("y spam leading blank", y, Spam, " owe ,", false, false, 0, "FFFFFFFFFFFF", "FFFFFFTFFFFF");
    row("y spam capital letter", y, Spam, "Pills,prize,", false, false, 0, "FFFFFFFFFFFF", "FFFFFTFFFFFF");
    row("y spam unread only", y, Spam, "pills,prize,", true, false, 0, "FFFFFFFFFFFF", "FFFFFTFFFFFF");
    row("y spam read match ticked as non-English", y, Spam, "pills,grüße,", true, true, 0, "FFFFFFFFFFFF",
        "FFFFTFFFFFFF");
    row("y spam keeps earlier ticks", y, Spam, "prize,", false, false, 0, "TFFFFFFFFFFF", "TFFFFTFFFFFF");
    row("y unread, no limit", y, Unread, "", false, false, 0, "FFFFFFFFFFFF", "TFTFFTFFTTTT");
    row("y unread, first 5 counting a ticked one", y, Unread, "", false, false, 1, "FFTFFFFFFFFF", "TFTFFTFFTTFF");
    row("y group between two", y, Group, "", false, false, 0, "TFFTFFFFFFFF", "TTTTFFFFFFFF");
    row("y group single tick", y, Group, "", false, false, 0, "FFTFFFFFFFFF", "FFTTTTTTTTTT");
    row("y uncheck all", y, Uncheck, "", false, false, 0, "TFTFTTFFTTFT", "FFFFFFFFFFFF");

    const QString h = kHotmailList;
    // Hotmail: the two hidden inputs, rows 1 new, 2 read "pills", 3 new ("NewMail"), 4 and 5 as above,
    // 6 new "prize", 7 and 8 new, then the Delete button. The hidden inputs and the button sit
    // in the form, so their "row" is the block holding the whole list.
    row("h spam two keys without closing comma", h, Spam, "pills,prize", false, false, 0, "FF FFFFFFFF F", "TT FTFFFFFF T");
    row("h spam empty keys, non-English", h, Spam, "", false, true, 0, "FF FFFFFFFF F", "TT FFFFTFFF T");
    row("h spam unread only", h, Spam, "pills,prize,", true, false, 0, "FF FFFFFFFF F", "TT FFFFFTFF T");
    row("h spam capital letter", h, Spam, "Pills,", false, false, 0, "FF FFFFFFFF F", "FF FFFFFFFF F");
    row("h unread, no limit", h, Unread, "", false, false, 0, "FF FFFFFFFF F", "TT TFTFFTTT T");
    row("h unread, first 5 counting a ticked one", h, Unread, "", false, false, 1, "FF FFTFFFFF F", "TT TFTFFTFF F");
    row("h group between two", h, Group, "", false, false, 0, "FF TFFTFFFF F", "FF TTTTFFFF F");
    row("h group single tick", h, Group, "", false, false, 0, "FF FFFFFTFF F", "FF FFFFFTTT F");
    row("h uncheck all checkboxes only", h, Uncheck, "", false, false, 0, "TT TTTTTTTT T", "TT FFFFFFFF T");
}

void TestListTickWeb::commands()
{
    QFETCH(QString, address);
    QFETCH(int, command);
    QFETCH(QString, keys);
    QFETCH(bool, unreadOnly);
    QFETCH(bool, nonEnglish);
    QFETCH(int, unreadIndex);
    QFETCH(QString, before);
    QFETCH(QString, after);

    QVERIFY(navigateAndWait(m->WebBrowser1, address));
    m->TabStrip2->selectTab(3);
    QVERIFY(setListStates(m->WebBrowser1, before));
    m->TextSpam->setText(keys);
    m->CheckSpamUnread->setValue(unreadOnly);
    m->CheckNonEnglish->setValue(nonEnglish);
    m->ComboUnread->setListIndex(unreadIndex);

    run(Command(command));
    QCOMPARE(listStates(m->WebBrowser1), after.remove(u' '));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QCOMPARE(m->quillweb, address.contains("yahoo") ? "yahoo" : "hotmail");
    if (command == Spam)
        QCOMPARE(m->spam_keys, keys);
}

void TestListTickWeb::limitFromSettings()
{
    // The settings file's unreadnum 1 is "First 5 Unread Messages".
    QCOMPARE(m->ComboUnread->ListIndex(), 1);
    QVERIFY(navigateAndWait(m->WebBrowser1, kYahooList));
    m->checkunread_Click();
    QCOMPARE(listStates(m->WebBrowser1), QStringLiteral("TFTFFTFFTTFF"));
}

void TestListTickWeb::noListForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("yahoo message page") << kYahooMessage;
    QTest::newRow("hotmail message page") << kHotmailMessage;
    QTest::newRow("other service's list") << QStringLiteral("http://mail.yahoo.test/ym/otherlist");
}

void TestListTickWeb::noListForm()
{
    QFETCH(QString, address);
    QVERIFY(navigateAndWait(m->WebBrowser1, address));
    const auto checkedCount = [this] {
        int n = 0;
        for (const HtmlElementRead &e : m->WebBrowser1->Document().All().read({"Checked"})) {
            try {
                n += e.flag(0);
            } catch (const DomError &) {
            }
        }
        return n;
    };
    m->TextSpam->setText(QStringLiteral("a,e,i,o,u,"));
    m->CheckNonEnglish->setValue(1);
    m->ComboUnread->setListIndex(0);
    for (Command c : {Spam, Unread, Group, Uncheck}) {
        m->TabStrip2->selectTab(3);
        run(c);
        QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
        QCOMPARE(checkedCount(), 0);
    }
}

void TestListTickWeb::failurePartWay()
{
    // Check Group stops at the "Mid" whose state cannot be read, keeping the
    // ticks made before it.
    QVERIFY(navigateAndWait(m->WebBrowser1, QStringLiteral("http://mail.yahoo.test/ym/oddlist")));
    const auto yahooStates = [this] {
        QString s;
        for (const HtmlElementRead &e : m->WebBrowser1->Document().Member("messageList").elements().read({"Checked"})) {
            try {
                s += e.flag(0) ? u'T' : u'F';
            } catch (const DomError &) {
                s += u'-';
            }
        }
        return s;
    };
    QList<HtmlElement> list = listBoxes(m->WebBrowser1);
    list[0].setChecked(true);
    m->checkgroup_Click();
    QCOMPARE(yahooStates(), QStringLiteral("TT-FF"));

    // Ticking a Hotmail form element that has no checked state changes nothing and goes on.
    QVERIFY(navigateAndWait(m->WebBrowser1, QStringLiteral("http://www.hotmail.test/cgi-bin/oddlist")));
    m->TextSpam->setText(QStringLiteral("row,"));
    m->CheckSpamUnread->setValue(0);
    list = listBoxes(m->WebBrowser1);
    m->checkspam_Click();
    QVERIFY(list[0].Checked());
    QVERIFY(list[2].Checked());
}

void TestListTickWeb::pageReplacedWhileTicking()
{
    // The mail tab goes to another list as soon as the command first waits
    // for the page; whatever the command did, the new list has no ticks.
    QVERIFY(navigateAndWait(m->WebBrowser1, QStringLiteral("http://mail.yahoo.test/ym/biglist/a")));
    listBoxes(m->WebBrowser1).first().setChecked(true);
    bool navigated = false;
    QTimer::singleShot(0, m, [&] {
        navigated = true;
        m->WebBrowser1->Navigate(QStringLiteral("http://mail.yahoo.test/ym/biglist/b"));
    });
    m->checkgroup_Click();
    QVERIFY(navigated);
    QVERIFY(waitUntilIdle(m->WebBrowser1));
    QCOMPARE(m->WebBrowser1->LocationURL(), QStringLiteral("http://mail.yahoo.test/ym/biglist/b"));
    QCOMPARE(listStates(m->WebBrowser1), QString(500, u'F'));
}

void TestListTickWeb::pressOnSurface()
{
    QVERIFY(navigateAndWait(m->WebBrowser1, kYahooList));
    QWidget *surface = m->clientArea();
    const std::optional<QPoint> free = freeSurfacePoint(surface);
    QVERIFY(free);

    // A press on a label of the pane is the label's, not the surface's.
    QVERIFY(setListStates(m->WebBrowser1, "FFTFFFFFFFFF"));
    QLabel *label = nullptr;
    for (QLabel *l : m->findChildren<QLabel *>()) {
        if (l->isVisible() && l->parentWidget() != surface && surface->isAncestorOf(l))
            label = l;
    }
    QVERIFY(label);
    m->TabStrip2->selectTab(3);
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 3);
    QCOMPARE(listStates(m->WebBrowser1), QStringLiteral("FFTFFFFFFFFF"));

    // Any button on the free surface selects the mail tab and runs Check Group.
    QTest::mousePress(surface, Qt::RightButton, Qt::ShiftModifier, *free);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QCOMPARE(listStates(m->WebBrowser1), QStringLiteral("FFTTTTTTTTTT"));
}

QM_WEB_TEST_MAIN(TestListTickWeb)
#include "tst_listtick_web.moc"
