// "Save Msg" on message views of both services in several languages: the
// file lands in the chosen folder with its name and content, and the list
// shows it once the folder is selected.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "platform/controls.h"
#include "platform/msgbox.h"
#include "stores/savedmessage.h"
#include "stores/savedmessagelist.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include <memory>

using namespace qm;
using namespace qm::test;

// Registers SavedMessage with Qt's meta-type system. Without this, addColumn<SavedMessage> and
// QFETCH could not carry it as a data column.
Q_DECLARE_METATYPE(qm::SavedMessage)

namespace {

// Builds an expected message from UTF-8 literals. The argument order is from, subject, date, to,
// body, so in each row "to" comes after the date.
SavedMessage message(const char *from, const char *subject, const char *date, const char *to, const char *body)
{
    SavedMessage m;
    m.from = QString::fromUtf8(from);
    m.subject = QString::fromUtf8(subject);
    m.date = QString::fromUtf8(date);
    m.to = QString::fromUtf8(to);
    m.body = QString::fromUtf8(body);
    return m;
}

} // namespace

// One main form is started for the whole case and shared by every test function and data row. init
// puts the Saved folder and the selected tabs back before each of them.
class TestSaveMsgWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void saveDisplayedMessage_data();
    void saveDisplayedMessage();
    void pageWithoutLabels();

private:
    // "savedmgs/Saved" is appended to progDir() with no separator added, so progDir() must already
    // end with one.
    QString saved() const { return m_fixture->progDir() + QStringLiteral("savedmgs/Saved"); }

    // Owns the form's fixture. It is created in initTestCase and released in cleanupTestCase.
    std::unique_ptr<MainFormFixture> m_fixture;
    // Form returned by the fixture's start(). It is not owned here.
    MainForm *m = nullptr;
};

void TestSaveMsgWeb::initTestCase()
{
    // Registers eight routes, one per service and language. For example, yahoo with de maps
    // mail.yahoo.test/ym/savemsg/de to the file savemsg/yahoo_de.html. All routes exist before the
    // form starts.
    for (const char *service : {"yahoo", "hotmail"}) {
        for (const char *lang : {"en", "de", "fr", "sv"}) {
            const QString host = QString::fromLatin1(service) == u"yahoo" ? QStringLiteral("mail.yahoo.test/ym")
                                                                         : QStringLiteral("www.hotmail.test/cgi-bin");
            FixtureServer::instance().route(
                host + QStringLiteral("/savemsg/") + QLatin1String(lang),
                FixtureResponse::file(QStringLiteral("savemsg/%1_%2.html").arg(QLatin1String(service), QLatin1String(lang))));
        }
    }
    // Page served without the labels the save reads. It is used only by pageWithoutLabels.
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/savemsg/none"),
                                    FixtureResponse::file(QStringLiteral("savemsg/nolabels.html")));
    m_fixture = std::make_unique<MainFormFixture>();
    m = m_fixture->start();
    QVERIFY(m);
    // The start page and the inbox it leads to have come: no load of the start-up
    // takes the place of a page a test goes to.
    QVERIFY(waitForMailTab(m, {kYahooInbox}));
}

void TestSaveMsgWeb::cleanupTestCase()
{
    // Drops any message-box texts recorded during the run before the form is destroyed.
    msgbox_seam::clear();
    m_fixture.reset();
}

void TestSaveMsgWeb::init()
{
    // Each row starts with no recorded message boxes. Every box is answered OK, so a box that does
    // appear is recorded for the checks rather than left waiting.
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    // Empties the Saved folder, so that the entryList comparison afterwards sees exactly the one
    // file this row writes.
    QDir(saved()).removeRecursively();
    QVERIFY(QDir().mkpath(saved()));
    m->ComboFolders->setListIndex(indexOf(m->ComboFolders, "Saved"));
    // Leaves tab 3 selected. The save is then expected to switch to tab 1, so the switch can be
    // observed.
    m->TabStrip2->selectTab(3);
}

void TestSaveMsgWeb::saveDisplayedMessage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<SavedMessage>("expected");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("lang");

    QTest::newRow("yahoo english")
        << "http://mail.yahoo.test/ym/savemsg/en"
        << message("\"Ann Lee\" <ann@example.com>", "Lunch on Friday?", "Mon, 9 Dec 2002 10:22:33 -0800",
                   "bob@example.com", "<p>Hi Bob,</p><p>see you <b>at noon</b>.</p>")
        << "Ann Lee  ann@example.com &&Lunch on Friday&&Mon, 9 Dec 2002 10^22^33 -0800&&bob@example.com.htm" << 0;
    QTest::newRow("yahoo german")
        << "http://mail.yahoo.test/ym/savemsg/de"
        << message("Anna Schmidt <anna@example.de>", "Mittagessen", "Di, 10. Dez 2002 08:15:00 +0100",
                   "bernd@example.de", "<p>Hallo Bernd,</p><p>bis Freitag.</p>")
        << "Anna Schmidt  anna@example.de &&Mittagessen&&Di, 10. Dez 2002 08^15^00 +0100&&bernd@example.de.htm" << 1;
    QTest::newRow("yahoo french")
        << "http://mail.yahoo.test/ym/savemsg/fr"
        << message("Anne Martin <anne@example.fr>", "D\u00e9jeuner", "mer, 11 d\u00e9c 2002 12:00:00 +0100",
                   "benoit@example.fr", "<p>Bonjour Beno\u00eet,</p>")
        << QString::fromUtf8("Anne Martin  anne@example.fr &&D\u00e9jeuner&&mer, 11 d\u00e9c 2002 12^00^00 "
                             "+0100&&benoit@example.fr.htm")
        << 2;
    QTest::newRow("yahoo swedish")
        << "http://mail.yahoo.test/ym/savemsg/sv"
        << message("Sven Berg <sven@example.se>", "Lunch", "12 Dec 2002 09:30:00 +0100", "britt@example.se",
                   "<p>Hej Britt!</p>")
        << "Sven Berg  sven@example.se &&Lunch&&12 Dec 2002 09^30^00 +0100&&britt@example.se.htm" << 7;
    // The two services' pages differ, for example in how the sender is quoted and in the body
    // markup, yet they give the same file name as the matching yahoo row.
    QTest::newRow("hotmail english, last rmsg")
        << "http://www.hotmail.test/cgi-bin/savemsg/en"
        << message("Ann Lee <ann@example.com>", "Lunch on Friday?", "Mon, 9 Dec 2002 10:22:33 -0800",
                   "bob@example.com", "<p>Hi Bob,</p><p>see you at noon.</p>")
        << "Ann Lee  ann@example.com &&Lunch on Friday&&Mon, 9 Dec 2002 10^22^33 -0800&&bob@example.com.htm" << 0;
    QTest::newRow("hotmail german")
        << "http://www.hotmail.test/cgi-bin/savemsg/de"
        << message("Anna Schmidt <anna@example.de>", "Mittagessen", "Di, 10. Dez 2002 08:15:00 +0100",
                   "bernd@example.de", "<p>Hallo Bernd,</p>")
        << "Anna Schmidt  anna@example.de &&Mittagessen&&Di, 10. Dez 2002 08^15^00 +0100&&bernd@example.de.htm" << 1;
    QTest::newRow("hotmail french")
        << "http://www.hotmail.test/cgi-bin/savemsg/fr"
        << message("Anne Martin <anne@example.fr>", "D\u00e9jeuner", "mer, 11 d\u00e9c 2002 12:00:00 +0100",
                   "benoit@example.fr", "<p>Bonjour Beno\u00eet,</p>")
        << QString::fromUtf8("Anne Martin  anne@example.fr &&D\u00e9jeuner&&mer, 11 d\u00e9c 2002 12^00^00 "
                             "+0100&&benoit@example.fr.htm")
        << 2;
    QTest::newRow("hotmail swedish")
        << "http://www.hotmail.test/cgi-bin/savemsg/sv"
        << message("Sven Berg <sven@example.se>", "Lunch", "12 Dec 2002 09:30:00 +0100", "britt@example.se",
                   "<p>Hej Britt!</p>")
        << "Sven Berg  sven@example.se &&Lunch&&12 Dec 2002 09^30^00 +0100&&britt@example.se.htm" << 7;
}

void TestSaveMsgWeb::saveDisplayedMessage()
{
    QFETCH(QString, address);
    QFETCH(SavedMessage, expected);
    QFETCH(QString, fileName);
    QFETCH(int, lang);

    // Loads the message page and waits for it before the save is triggered.
    QVERIFY(navigateAndWait(m->WebBrowser1, address));
    m->GetBody_Click();
    // No message box may have appeared. On failure, the report lists every shown text joined by
    // '|'.
    QVERIFY2(msgbox_seam::shownTexts().isEmpty(), qPrintable(msgbox_seam::shownTexts().join(u'|')));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QCOMPARE(m->lang, lang);
    // The service is judged from the address: any address containing "yahoo" counts as yahoo, and
    // every other one as hotmail.
    QCOMPARE(m->quillweb, address.contains("yahoo") ? "yahoo" : "hotmail");
    QVERIFY(!m->LabelSaved->isHidden());
    // Status panel 2 reports the save.
    QCOMPARE(m->panelText(2), "Msg Saved");

    // The folder must hold exactly one file, with exactly the expected name.
    QCOMPARE(QDir(saved()).entryList(QDir::Files), QStringList{fileName});
    QFile f(saved() + u'/' + fileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file's bytes must equal SavedMessageContent of the expected message.
    QCOMPARE(f.readAll(), SavedMessageContent(expected));

    // The list shows it the next time the folder is selected.
    m->TabStrip2->selectTab(3);
    // Reselecting "Saved" in the second folder combo is what makes the list reload.
    m->ComboFolders2->setListIndex(indexOf(m->ComboFolders2, "Saved"));
    QCOMPARE(m->ListMsg->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = m->ListMsg->topLevelItem(0);
    // The file and To columns are compared with the raw values. The subject column is compared
    // with CleanNameText of the subject, not the raw subject.
    QCOMPARE(row->text(MsgColFile), fileName);
    QCOMPARE(row->text(MsgColTo), expected.to);
    QCOMPARE(row->text(MsgColSubject), CleanNameText(expected.subject));
}

void TestSaveMsgWeb::pageWithoutLabels()
{
    QVERIFY(navigateAndWait(m->WebBrowser1, "http://mail.yahoo.test/ym/savemsg/none"));
    m->GetBody_Click();
    // A page without the labels shows exactly one message box with this text. No file is written
    // and status panel 2 stays empty.
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{"Unable to read message. Are you sure a message is displayed?"});
    QVERIFY(QDir(saved()).isEmpty());
    QCOMPARE(m->panelText(2), "");
}

QM_WEB_TEST_MAIN(TestSaveMsgWeb)
#include "tst_savemsg_web.moc"
