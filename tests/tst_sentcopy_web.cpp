// Sent copies on real browsers and the fixture services: a message sent from
// the compose tab or from a compose page in the mail tab lands once in "Sent",
// on disk before the service receives the post; nothing is kept with the
// option off, during a merge or without a To field; a second post of the same
// form keeps a second copy. The last test sends by real input under X.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/sentcopies.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/webbrowser.h"
#include "stores/savedmessage.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include <memory>
#include <utility>

using namespace qm;
using namespace qm::test;

namespace {

const QString kYahooFramed = QStringLiteral("http://mail.yahoo.test/ym/compose-framed");
const QByteArray kAnsi = "text/html; charset=windows-1252";

enum class Tab { Compose, Mail };

struct Service
{
    QString compose;     // compose page
    QString form;        // form name
    QStringList fields;  // To, Cc, Bcc, Subject, Body
    QString send;        // the Send button's name
    QString listAfter;   // where the service sends the browser after the post
};

Service service(const QString &name)
{
    if (name == u"yahoo")
        return {kYahooCompose, QStringLiteral("compose"), {"To", "Cc", "Bcc", "Subj", "Body"}, QStringLiteral("SEND"),
                QStringLiteral("ShowFolder")};
    return {kHotmailCompose, QStringLiteral("composeform"), {"to", "cc", "bcc", "subject", "body"},
            QStringLiteral("Send"), QStringLiteral("HoTMail")};
}

// What the service sees: for each post that reached it, how many files the
// sent folder held at that moment.
struct Arrivals
{
    QMutex lock;
    QString sentDir;
    QList<int> filesAtPost;

    void record(const FixtureRequest &r)
    {
        if (r.method != "POST")
            return;
        QMutexLocker l(&lock);
        filesAtPost.append(int(QDir(sentDir).entryList(QDir::Files).size()));
    }
    QList<int> take()
    {
        QMutexLocker l(&lock);
        return std::exchange(filesAtPost, {});
    }
};

Arrivals g_arrivals;

} // namespace

Q_DECLARE_METATYPE(Tab)

class TestSentCopyWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sendKeepsOneCopy_data();
    void sendKeepsOneCopy();
    void nothingKept_data();
    void nothingKept();
    void secondPostKeepsSecondCopy_data();
    void secondPostKeepsSecondCopy();
    void sendByRealInput_data();
    void sendByRealInput();

private:
    bool settle();
    bool openCompose(const QString &serviceName, Tab tab, const QString &address = {});
    void fill(const QString &serviceName, const QStringList &values);
    QStringList sentFiles() const { return sentCopyFiles(sentDir()); }

    WebBrowser *browser() const { return m_tab == Tab::Compose ? m->WebBrowser3 : m->WebBrowser1; }
    QString sentDir() const { return m_fixture->progDir() + QStringLiteral("savedmgs/Sent"); }

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
    Tab m_tab = Tab::Compose;
};

bool TestSentCopyWeb::settle()
{
    return settleBrowsers({m->WebBrowser1, m->WebBrowser3, m->WebBrowser4}, 15000);
}

void TestSentCopyWeb::initTestCase()
{
    FixtureServer &server = FixtureServer::instance();
    for (const QString &key : {QStringLiteral("mail.yahoo.test/ym/Send"), QStringLiteral("www.hotmail.test/cgi-bin/sendmsg")}) {
        const QString list = key.contains(u"yahoo") ? QStringLiteral("http://mail.yahoo.test/ym/ShowFolder?box=Inbox")
                                                    : QStringLiteral("http://www.hotmail.test/cgi-bin/HoTMail?sent=1");
        server.route(key, [list](const FixtureRequest &r) {
            g_arrivals.record(r);
            return r.method == "POST" ? FixtureResponse::redirect(list) : FixtureResponse::html("<p>nothing</p>");
        });
    }
    // A compose form that posts into a frame of its own page, so the same form can post again.
    server.route(QStringLiteral("mail.yahoo.test/ym/compose-framed"),
                 FixtureResponse::html("<html><head><meta charset=windows-1252></head><body>"
                                       "<form name=compose method=post action=\"/ym/Send?draft=1\" target=sendframe>"
                                       "<input type=hidden name=box value=Inbox>"
                                       "<input name=To><input name=Cc><input name=Bcc><input name=Subj>"
                                       "<textarea name=Body></textarea>"
                                       "<input type=submit name=SAVEDRAFT value=Draft>"
                                       "<input type=submit name=SEND value=Send></form>"
                                       "<iframe name=sendframe style=\"width:300px;height:80px\"></iframe>"
                                       "</body></html>"));

    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m_fixture->setSetting(QStringLiteral("gotoinbox"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    m->resize(1000, 760);
    m->show();
    QVERIFY(QTest::qWaitForWindowExposed(m));
    QVERIFY(settle());
    g_arrivals.sentDir = sentDir();
    QVERIFY(QFileInfo(sentDir()).isDir());
}

void TestSentCopyWeb::cleanupTestCase()
{
    m_fixture.reset();
}

void TestSentCopyWeb::init()
{
    QDir(sentDir()).removeRecursively();
    QVERIFY(QDir().mkpath(sentDir()));
    m->CheckSaveSent->setValue(1);
    m->doing_merge = false;
    m->did_insert = false;
    g_arrivals.take();
    FixtureServer::instance().clearRequests();
}

// Shows the service's compose page (or address) in the compose tab or in the mail tab.
bool TestSentCopyWeb::openCompose(const QString &serviceName, Tab tab, const QString &address)
{
    m_tab = tab;
    const Service s = service(serviceName);
    const QString page = address.isEmpty() ? s.compose : address;
    m->TabStrip2->selectTab(1);
    if (tab == Tab::Compose) {
        // The mail tab on the service's list, as when the user writes from there.
        m->WebBrowser1->Navigate(serviceName == u"yahoo" ? kYahooInbox : kHotmailInbox);
        if (!settle())
            return false;
        m->TabStrip2->selectTab(2);
        if (!settle())
            return false;
    }
    if (browser()->LocationURL() != page) {
        browser()->Navigate(page);
        if (!settle())
            return false;
    }
    return browser()->LocationURL() == page && !browser()->isHidden();
}

void TestSentCopyWeb::fill(const QString &serviceName, const QStringList &values)
{
    const Service s = service(serviceName);
    const HtmlElement form = browser()->Document().Forms(s.form);
    for (int i = 0; i < s.fields.size(); ++i)
        form.elements(s.fields[i]).setValue(values.value(i));
}

void TestSentCopyWeb::sendKeepsOneCopy_data()
{
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QStringList>("values");  // To, Cc, Bcc, Subject, Body as typed
    QTest::addColumn<QString>("body");        // as kept
    QTest::addColumn<QString>("nameStart");

    const QStringList plain{"Ann Lee <ann@example.test>, bob@example.test", "carl@example.test", "",
                            QStringLiteral("Lunch + caf\u00e9?"), "Hi Ann,\nsee you at noon.\n"};
    const QString plainBody = QStringLiteral("Hi Ann,<br>\r\nsee you at noon.<br>\r\n");
    const QString plainName = QStringLiteral("Ann Lee  ann@example...&&Lunch + caf\u00e9&&");
    const QStringList html{"dana@example.test", "", "eve@example.test", "100% <b>sure</b>",
                           "<P>One</P>\n<p>Two &amp; three</p>"};
    const QString htmlBody = QStringLiteral("<P>One</P>\r\n<p>Two &amp; three</p>");
    const QString htmlName = QStringLiteral("dana@example.test&&100%  b sure  b &&");

    QTest::newRow("yahoo, compose tab") << "yahoo" << Tab::Compose << plain << plainBody << plainName;
    QTest::newRow("yahoo, mail tab") << "yahoo" << Tab::Mail << html << htmlBody << htmlName;
    QTest::newRow("hotmail, compose tab") << "hotmail" << Tab::Compose << html << htmlBody << htmlName;
    QTest::newRow("hotmail, mail tab") << "hotmail" << Tab::Mail << plain << plainBody << plainName;
    // Angle brackets typed into a plain body stay text in the copy.
    const QStringList typed{"fay@example.test", "", "", "Fields", "Dear <<First Name>>,\nx<y & z>w\n"};
    const QString typedBody = QStringLiteral("Dear &lt;&lt;First Name&gt;&gt;,<br>\r\nx&lt;y &amp; z&gt;w<br>\r\n");
    QTest::newRow("yahoo, compose tab, typed brackets") << "yahoo" << Tab::Compose << typed << typedBody
                                                        << QStringLiteral("fay@example.test&&Fields&&");
}

void TestSentCopyWeb::sendKeepsOneCopy()
{
    QFETCH(QString, serviceName);
    QFETCH(Tab, tab);
    QFETCH(QStringList, values);
    QFETCH(QString, body);
    QFETCH(QString, nameStart);

    QVERIFY(openCompose(serviceName, tab));
    QCOMPARE(sentFiles(), QStringList()); // loading the compose page keeps nothing
    fill(serviceName, values);
    const Service s = service(serviceName);

    // Connected after the window's own handler: runs once that has returned.
    QList<int> filesAfterHandler;
    const auto conn = connect(browser(), &WebBrowser::BeforeNavigate2, this, [&](const QString &, const QByteArray &p) {
        if (!p.isEmpty())
            filesAfterHandler.append(int(sentFiles().size()));
    });
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(waitForDocument(browser(), [&] {
        QVERIFY(clickElement(browser(), browser()->Document().Forms(s.form).elements(s.send)));
    }, 15000));
    QVERIFY(settle());
    const QDateTime after = QDateTime::currentDateTime();
    disconnect(conn);

    // The copy was on disk when the before-navigate event returned, so before
    // the post went on to the service.
    QCOMPARE(filesAfterHandler, QList<int>{1});
    QCOMPARE(FixtureServer::instance().requests("POST").size(), 1);
    QCOMPARE(g_arrivals.take(), QList<int>{1});
    QVERIFY2(browser()->LocationURL().contains(s.listAfter), qPrintable(browser()->LocationURL()));

    const QStringList files = sentFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY2(files[0].startsWith(nameStart) && files[0].endsWith(QLatin1String("&&sent message.htm")),
             qPrintable(files[0]));
    verifySentCopy(sentDir(), files[0], values, body, before, after);
}

void TestSentCopyWeb::nothingKept_data()
{
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<int>("saveSent");
    QTest::addColumn<bool>("merging");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("post");   // false: leave the compose page by a link instead

    QTest::newRow("option off, compose tab") << "yahoo" << Tab::Compose << 0 << false << "a@example.test" << true;
    QTest::newRow("option off, mail tab") << "hotmail" << Tab::Mail << 0 << false << "a@example.test" << true;
    QTest::newRow("merge running, compose tab") << "hotmail" << Tab::Compose << 1 << true << "a@example.test" << true;
    QTest::newRow("merge running, mail tab") << "yahoo" << Tab::Mail << 1 << true << "a@example.test" << true;
    QTest::newRow("no To, compose tab") << "yahoo" << Tab::Compose << 1 << false << "" << true;
    QTest::newRow("no To, mail tab") << "hotmail" << Tab::Mail << 1 << false << "" << true;
    QTest::newRow("link from the mail tab's compose page") << "yahoo" << Tab::Mail << 1 << false
                                                           << "a@example.test" << false;
    QTest::newRow("link from the compose tab") << "hotmail" << Tab::Compose << 1 << false << "a@example.test"
                                               << false;
}

void TestSentCopyWeb::nothingKept()
{
    QFETCH(QString, serviceName);
    QFETCH(Tab, tab);
    QFETCH(int, saveSent);
    QFETCH(bool, merging);
    QFETCH(QString, to);
    QFETCH(bool, post);

    QVERIFY(openCompose(serviceName, tab));
    fill(serviceName, {to, "cc@example.test", "bcc@example.test", "Subject", "Body"});
    m->CheckSaveSent->setValue(saveSent);
    m->doing_merge = merging;
    const Service s = service(serviceName);

    QVERIFY(waitForDocument(browser(), [&] {
        if (post)
            QVERIFY(clickElement(browser(), browser()->Document().Forms(s.form).elements(s.send)));
        else
            browser()->Navigate(QStringLiteral("http://mail.yahoo.test/fixture/echo"));
    }, 15000));
    QVERIFY(settle());

    // The navigation went ahead all the same.
    QCOMPARE(FixtureServer::instance().requests("POST").size(), post ? 1 : 0);
    if (post)
        QVERIFY2(browser()->LocationURL().contains(s.listAfter), qPrintable(browser()->LocationURL()));
    else
        QVERIFY(browser()->LocationURL().endsWith(QLatin1String("/fixture/echo")));
    QCOMPARE(sentFiles(), QStringList());
    m->doing_merge = false;
}

void TestSentCopyWeb::secondPostKeepsSecondCopy_data()
{
    QTest::addColumn<bool>("edit");   // true: the subject changes between the posts; false: same text, a second later

    QTest::newRow("draft, then send after an edit") << true;
    QTest::newRow("same text posted again a second later") << false;
}

void TestSentCopyWeb::secondPostKeepsSecondCopy()
{
    QFETCH(bool, edit);

    QVERIFY(openCompose(QStringLiteral("yahoo"), Tab::Compose, kYahooFramed));
    const QStringList values{"ann@example.test", "", "", "Plan", "Line\n"};
    fill(QStringLiteral("yahoo"), values);
    const HtmlElement form = browser()->Document().Forms(QStringLiteral("compose"));
    FixtureServer &server = FixtureServer::instance();

    QVERIFY(clickElement(browser(), form.elements(QStringLiteral("SAVEDRAFT"))));
    QVERIFY(waitUntil([&] { return server.requests("POST").size() == 1; }, 15000));
    QVERIFY(settle());
    QCOMPARE(sentFiles().size(), 1);
    // The first copy was named in this second or an earlier one.
    const QString firstDate = GeneralDateText(QDateTime::currentDateTime());

    QStringList second = values;
    if (edit) {
        second[3] = QStringLiteral("Plan, final");
        form.elements(QStringLiteral("Subj")).setValue(second[3]);
    } else {
        // The copies are named after the second they were sent in.
        QVERIFY(waitUntil([&] { return GeneralDateText(QDateTime::currentDateTime()) != firstDate; }, 3000));
    }
    QVERIFY(clickElement(browser(), form.elements(QStringLiteral("SEND"))));
    QVERIFY(waitUntil([&] { return server.requests("POST").size() == 2; }, 15000));
    QVERIFY(settle());

    // The compose page stayed; each post was kept before it reached the service.
    QCOMPARE(browser()->LocationURL(), kYahooFramed);
    QCOMPARE(g_arrivals.take(), (QList<int>{1, 2}));
    const QStringList files = sentFiles();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.filter(QStringLiteral("&&Plan, final&&")).size(), edit ? 1 : 0);
}

void TestSentCopyWeb::sendByRealInput_data()
{
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<bool>("enterKey");  // Enter in the subject field instead of a click on Send

    QTest::newRow("yahoo, compose tab, click on Send") << "yahoo" << Tab::Compose << false;
    QTest::newRow("hotmail, mail tab, Enter in the subject") << "hotmail" << Tab::Mail << true;
}

// The user unticks "Save Sent Messages" and sends (nothing kept), ticks it again
// and sends (one copy), typing and clicking as on a real desktop.
void TestSentCopyWeb::sendByRealInput()
{
    QFETCH(QString, serviceName);
    QFETCH(Tab, tab);
    QFETCH(bool, enterKey);
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    QVERIFY(xActivate(m));
    const Service s = service(serviceName);
    FixtureServer &server = FixtureServer::instance();

    for (const int option : {0, 1}) {
        if (m->CheckSaveSent->Value() != option) {
            QVERIFY(xClick(m->CheckSaveSent));
            QCOMPARE(m->CheckSaveSent->Value(), option);
        }
        QVERIFY(openCompose(serviceName, tab));
        const HtmlElement form = browser()->Document().Forms(s.form);
        const QStringList typed{"zoe@example.test", "", "", "Typed by hand", ""};
        QVERIFY(xClickElement(browser(), form.elements(s.fields[0])));
        QVERIFY(xType(typed[0]));
        QVERIFY(xClickElement(browser(), form.elements(s.fields[3])));
        QVERIFY(xType(typed[3]));
        QTRY_COMPARE(form.elements(s.fields[3]).value(), typed[3]);

        // The page has taken the clicks above, so a plain click on Send reaches it
        // (xClickElement would go on clicking the page that follows).
        const int postsBefore = int(server.requests("POST").size());
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(waitForDocument(browser(), [&] {
            if (enterKey)
                QVERIFY(xKey(Qt::Key_Return));
            else
                QVERIFY(xClickAt(browser()->mapToGlobal(form.elements(s.send).boundingRect().center())));
        }, 15000));
        QVERIFY(settle());
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(int(server.requests("POST").size()), postsBefore + 1);
        const QStringList files = sentFiles();
        QCOMPARE(g_arrivals.take(), QList<int>{int(files.size())});
        if (option == 0) {
            QCOMPARE(files, QStringList());
        } else {
            QCOMPARE(files.size(), 1);
            verifySentCopy(sentDir(), files[0], typed, QString(), before, after);
        }
    }
}

QM_X11_WEB_TEST_MAIN(TestSentCopyWeb)
#include "tst_sentcopy_web.moc"
