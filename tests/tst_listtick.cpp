// The rules of ticking message-list rows: keyword pieces, the non-English
// count, unread rows, message checkboxes and the run of a group.
#include "automation/listtick.h"

#include <QtTest>

using namespace qm;

class TestListTick : public QObject
{
    Q_OBJECT

private slots:
    void spamTest_data();
    void spamTest();
    void nonEnglishCount_data();
    void nonEnglishCount();
    void unreadRows();
    void messageBoxes();
    void unreadLimit();
    void groupRun_data();
    void groupRun();
};

void TestListTick::spamTest_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("unreadOnly");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<bool>("nonEnglish");
    QTest::addColumn<bool>("ticked");

    QTest::newRow("first of two, no closing comma") << "pills,prize" << "Cheap PILLS" << false << false << false << true;
    QTest::newRow("last piece never tested") << "pills,prize" << "a prize" << false << false << false << false;
    QTest::newRow("closing comma tests both") << "pills,prize," << "a prize" << false << false << false << true;
    QTest::newRow("row text lower-cased") << "prize," << "A PRIZE" << false << false << false << true;
    QTest::newRow("capital in keyword never matches") << "Prize," << "A Prize" << false << false << false << false;
    QTest::newRow("leading blank kept") << " owe ," << "what you owe now" << false << false << false << true;
    QTest::newRow("leading blank missing in row") << " owe ," << "owen's notes" << false << false << false << false;
    QTest::newRow("blank piece passed over") << "   ,prize," << "anything at all" << false << false << false << false;
    QTest::newRow("empty keyword text") << "" << "a prize" << false << false << false << false;
    QTest::newRow("one piece per line")
        << "pills\r\nprize," << "pills\r\nprize" << false << false << false << true;
    QTest::newRow("line breaks must match") << "pills\r\nprize," << "pills prize" << false << false << false << false;
    QTest::newRow("read row left alone with unread only") << "pills," << "pills" << true << false << false << false;
    QTest::newRow("unread row with unread only") << "pills," << "pills" << true << true << false << true;
    QTest::newRow("read row ticked by non-English")
        << "grüße," << "jörg müßig grüße" << true << false << true << true;
    QTest::newRow("non-English with empty keywords") << "" << "JÖRG MÜSSIG GRÜẞE Ä" << false << false << true << true;
    QTest::newRow("four non-English not enough") << "" << "zoë düß café" << false << false << true << false;
    QTest::newRow("non-English test off") << "" << "jörg müßig grüße" << false << false << false << false;
}

void TestListTick::spamTest()
{
    QFETCH(QString, keys);
    QFETCH(QString, row);
    QFETCH(bool, unreadOnly);
    QFETCH(bool, unread);
    QFETCH(bool, nonEnglish);
    QFETCH(bool, ticked);

    SpamOptions o;
    o.pieces = SpamKeywordPieces(keys);
    o.unreadOnly = unreadOnly;
    o.nonEnglish = nonEnglish;
    int asked = 0;
    QCOMPARE(SpamTick(row, o, [&] { ++asked; return unread; }), ticked);
    // Whether the row is unread matters only for a keyword match with "unread only".
    if (!unreadOnly)
        QCOMPARE(asked, 0);
}

void TestListTick::nonEnglishCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("ascii") << "plain text 127\x7f" << 0;
    QTest::newRow("latin-1 letters") << "zoë düß café" << 4;
    QTest::newRow("windows-1252 extras") << "\u20ac \u2019 \u0160" << 3;
    QTest::newRow("undefined bytes kept") << "\u0081\u008d" << 2;
    QTest::newRow("outside the code page") << "\u0416\u4e2d\u0394 \U0001F600" << 0;
    QTest::newRow("no-break space") << "a\u00a0b" << 1;
}

void TestListTick::nonEnglishCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(NonEnglishCount(text), count);
    QCOMPARE(LooksNonEnglish(text), count > 4);
}

void TestListTick::unreadRows()
{
    QVERIFY(IsUnreadYahooRow("new", "<tr>"));
    QVERIFY(IsUnreadYahooRow("msgnew", "<tr>"));
    QVERIFY(!IsUnreadYahooRow("New", "<tr>"));
    QVERIFY(IsUnreadYahooRow("msgold", "<tr><td><b>Carl</b></td></tr>"));
    QVERIFY(!IsUnreadYahooRow("msgold", "<tr><td><br><b class=x>Carl</b></td></tr>"));
    QVERIFY(IsUnreadHotmailRow("<img src=\"/images/NewMail.gif\">"));
    QVERIFY(!IsUnreadHotmailRow("<img src=\"/images/new_mail.gif\">"));
}

void TestListTick::messageBoxes()
{
    QVERIFY(IsYahooMessageBox("Mid"));
    QVERIFY(!IsYahooMessageBox("mid"));
    QVERIFY(IsHotmailMessageBox("curmbox", "hidden", false));
    QVERIFY(!IsHotmailMessageBox("curmbox", "hidden", true));
    QVERIFY(IsHotmailMessageBox("MSG1", "checkbox", true));
    QVERIFY(!IsHotmailMessageBox("allbox", "checkbox", false));
    QVERIFY(!IsHotmailMessageBox("allbox", "checkbox", true));
}

void TestListTick::unreadLimit()
{
    QCOMPARE(UnreadLimit(-1), 0);
    QCOMPARE(UnreadLimit(0), 0);
    QCOMPARE(UnreadLimit(1), 5);
    QCOMPARE(UnreadLimit(4), 20);
}

void TestListTick::groupRun_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("between two ticks") << "TFFTF" << "TTTTF";
    QTest::newRow("one tick runs to the end") << "FTFFF" << "FTTTT";
    QTest::newRow("two ticks in a row open the first run") << "TTFFTF" << "TTTTTF";
    QTest::newRow("later run ends at its second box") << "TFTFTTFF" << "TTTFTTFF";
    QTest::newRow("no tick") << "FFF" << "FFF";
    QTest::newRow("adjacent pair only") << "FTTF" << "FTTT";
}

void TestListTick::groupRun()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    GroupRun run;
    QString result;
    for (const QChar c : before) {
        const bool checked = c == u'T';
        result += (run.visit(checked) || checked) ? QChar(u'T') : QChar(u'F');
    }
    QCOMPARE(result, after);
}

QTEST_GUILESS_MAIN(TestListTick)
#include "tst_listtick.moc"
