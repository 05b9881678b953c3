#include "stores/savedmessage.h"
#include "stores/savedmessagelist.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

Q_DECLARE_METATYPE(qm::SavedMessage)

using qm::test::readFile;

namespace {

SavedMessage received(const QString &from, const QString &subject, const QString &date, const QString &to)
{
    SavedMessage m;
    m.from = from;
    m.subject = subject;
    m.date = date;
    m.to = to;
    return m;
}

SavedMessage sentCopy(const QString &to, const QString &subject, const QString &date)
{
    SavedMessage m;
    m.from = QString::fromLatin1(kSentMessageFrom);
    m.to = to;
    m.subject = subject;
    m.date = date;
    m.is_sent = true;
    return m;
}

} // namespace

class TestSavedMessage : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
    void fileNameFitsByteLimit_data();
    void fileNameFitsByteLimit();
    void content();
    void contentCodePage();
    void write();
    void writeCounterKeepsFields();
    void writeMissingFolder();
    void folders();
    void newFolderName_data();
    void newFolderName();
    void parseName_data();
    void parseName();
    void replyPrefixes_data();
    void replyPrefixes();
    void readDate_data();
    void readDate();
    void dayNumber();
    void generalDate();
    void dragOverIndex_data();
    void dragOverIndex();
};

void TestSavedMessage::fileName_data()
{
    QTest::addColumn<SavedMessage>("message");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("name");

    const QString sixty = QString(59, u'x') + u'y';
    QTest::newRow("received") << received("Ann <al>", "Re: Lunch?", "Mon, 9 Dec 2002 10:22:33 -0800", "Bob <bb>") << 1
                              << "Ann  al &&Re  Lunch&&Mon, 9 Dec 2002 10^22^33 -0800&&Bob  bb.htm";
    QTest::newRow("sent copy") << sentCopy("carol", "Hi", "12/14/2002 1:23:45 PM") << 1
                               << "carol&&Hi&&12#14#2002 1^23^45 PM&&sent message.htm";
    QTest::newRow("sent copy recipient cut") << sentCopy("Carol Smith <carol.smith>", "Hi", "x") << 1
                                             << "Carol Smith  carol.s...&&Hi&&x&&sent message.htm";
    QTest::newRow("subject of 60 stays") << received("a", sixty, "d", "t") << 1 << "a&&" + sixty + "&&d&&t.htm";
    QTest::newRow("subject of 61 cut") << received("a", sixty + u'z', "d", "t") << 1
                                       << "a&&" + sixty + "...&&d&&t.htm";
    // Characters outside the basic plane count as one and are never split.
    const QString grin = QString::fromUtf8("\U0001F600");
    QTest::newRow("59 and a non-BMP character: 60, whole")
        << received("a", QString(59, u'x') + grin, "d", "t") << 1 << "a&&" + QString(59, u'x') + grin + "&&d&&t.htm";
    QTest::newRow("59, a non-BMP character and more: cut after it")
        << received("a", QString(59, u'x') + grin + "zz", "d", "t") << 1
        << "a&&" + QString(59, u'x') + grin + "...&&d&&t.htm";
    QTest::newRow("recipient: 19, a non-BMP character and more")
        << received("a", "s", "d", QString(19, u't') + grin + "u") << 1
        << "a&&s&&d&&" + QString(19, u't') + grin + "....htm";
    QTest::newRow("recipient of 20 stays") << received("a", "s", "d", QString(20, u't')) << 1
                                           << "a&&s&&d&&" + QString(20, u't') + ".htm";
    QTest::newRow("recipient of 21 cut") << received("a", "s", "d", QString(21, u't')) << 1
                                         << "a&&s&&d&&" + QString(20, u't') + "....htm";
    QTest::newRow("sender never cut") << received(QString(100, u'f'), "s", "d", "t") << 1
                                      << QString(100, u'f') + "&&s&&d&&t.htm";
    QTest::newRow("cleaning") << received("\"A*\" | b\\c", "why?*", "1/2", "x:y") << 1
                              << "A | b c&&why&&1#2&&x y.htm";
    QTest::newRow("blanks trimmed at the ends") << received("  a", "s", "d", "b> ") << 1 << "a&&s&&d&&b.htm";
    QTest::newRow("control characters") << received("a\tb\r\nc", "s\x01", "d", "t") << 1
                                        << "a b  c&&s &&d&&t.htm";
    QTest::newRow("leading dot would hide the file") << received(".bob", "s", "d", "t") << 1
                                                     << "_bob&&s&&d&&t.htm";
    QTest::newRow("path parts cannot escape") << received("../../x", "..", "/", "t") << 1
                                              << "_. .. x&&..&&#&&t.htm";
    QTest::newRow("subject holding &&") << received("a", "b&&c", "d", "t") << 1 << "a&&b&&c&&d&&t.htm";
    QTest::newRow("counter behind the fields") << received("a", "s", "d", "t") << 3 << "a&&s&&d&&t&&3.htm";
}

void TestSavedMessage::fileName()
{
    QFETCH(SavedMessage, message);
    QFETCH(int, counter);
    QFETCH(QString, name);
    QCOMPARE(SavedMessageFileName(message, counter), name);
}

void TestSavedMessage::fileNameFitsByteLimit_data()
{
    QTest::addColumn<SavedMessage>("message");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("keptEnd");

    QTest::newRow("long sender") << received(QString(400, u'f'), "subject", "date", "to") << 1
                                 << "&&subject&&date&&to.htm";
    QTest::newRow("long sender with counter") << received(QString(400, u'f'), "subject", "date", "to") << 12
                                              << "&&subject&&date&&to&&12.htm";
    QTest::newRow("multi-byte sender") << received(QString(200, QChar(0x00E9)), "s", "d", "t") << 1 << "&&s&&d&&t.htm";
    QTest::newRow("long date") << received("from", "s", QString(300, u'9'), "t") << 1 << "&&t.htm";
}

void TestSavedMessage::fileNameFitsByteLimit()
{
    QFETCH(SavedMessage, message);
    QFETCH(int, counter);
    QFETCH(QString, keptEnd);
    const QString name = SavedMessageFileName(message, counter);
    QVERIFY(name.toUtf8().size() <= kMaxFileNameBytes);
    QVERIFY(name.toUtf8().size() >= kMaxFileNameBytes - 3);
    QVERIFY2(name.endsWith(keptEnd), qPrintable(name));
    QVERIFY(ParseSavedMessageName(name).has_value());
}

void TestSavedMessage::content()
{
    SavedMessage m = received("Ann <a@x.com>", "<b>Bold</b> & co", "Mon, 9 Dec 2002 10:22:33 -0800",
                              "Bob <b@x.com>");
    m.cc = "c<c>";
    m.bcc = "d>d";
    m.body = "<p>Hello &amp; bye</p>";
    const QByteArray expected =
        "<html>\r\n"
        "<body>\r\n"
        "<div id=from><font face=arial size=2><b>From:&nbsp;</b>Ann &lt;a@x.com&gt;</font></div>\r\n"
        "<div id=replyto><font face=arial size=2><b>Reply-to:&nbsp;</b>Ann &lt;a@x.com&gt;</font></div>\r\n"
        "<div id=to><font face=arial size=2><b>To:&nbsp;</b>Bob &lt;b@x.com&gt;</font></div>\r\n"
        "<div id=cc><font face=arial size=2><b>Cc:&nbsp;</b>c&lt;c&gt;</font></div>\r\n"
        "<div id=bcc><font face=arial size=2><b>Bcc:&nbsp;</b>d&gt;d</font></div>\r\n"
        "<div id=subject><font face=arial size=2><b>Subject:&nbsp;</b><b>Bold</b> & co</font></div>\r\n"
        "<div id=date><font face=arial size=2><b>Date:&nbsp;</b>Mon, 9 Dec 2002 10:22:33 -0800</font></div>\r\n"
        "<div id=body><font face=arial>\r\n"
        "<p>Hello &amp; bye</p></font></div>\r\n";
    QCOMPARE(SavedMessageContent(m), expected);

    const SavedMessage s = sentCopy("carol", "Hi", "12/14/2002 1:23:45 PM");
    const QByteArray sent = SavedMessageContent(s);
    QVERIFY(sent.contains("<b>From:&nbsp;</b>Sent Message</font></div>\r\n"));
    QVERIFY(sent.contains("<b>Reply-to:&nbsp;</b>Sent Message</font></div>\r\n"));
    QVERIFY(sent.endsWith("<div id=body><font face=arial>\r\n</font></div>\r\n"));

    // A sent copy's addresses and subject are posted text: shown as typed.
    SavedMessage t = sentCopy("Ann & Bob <a@x>", "Re: <<First Name>> x<y <b>bold</b> & <img src=x>", "d");
    t.cc = "c&c <c@x>";
    t.bcc = "b&amp;b";
    const QByteArray typed = SavedMessageContent(t);
    QVERIFY(typed.contains("<b>To:&nbsp;</b>Ann &amp; Bob &lt;a@x&gt;</font></div>\r\n"));
    QVERIFY(typed.contains("<b>Cc:&nbsp;</b>c&amp;c &lt;c@x&gt;</font></div>\r\n"));
    QVERIFY(typed.contains("<b>Bcc:&nbsp;</b>b&amp;amp;b</font></div>\r\n"));
    QVERIFY(typed.contains("<b>Subject:&nbsp;</b>Re: &lt;&lt;First Name&gt;&gt; x&lt;y &lt;b&gt;bold&lt;/b&gt; "
                           "&amp; &lt;img src=x&gt;</font></div>\r\n"));
    // The name is made of the fields as they were given.
    QCOMPARE(SavedMessageFileName(t), "Ann & Bob  a@x &&Re    First Name   x y  b bold  b  &  img src=x &&d&&sent message.htm");
}

void TestSavedMessage::contentCodePage()
{
    SavedMessage m = received(QString::fromUtf8("Jos\u00e9"), QString::fromUtf8("\u20ac 5?"), "d", "t");
    m.body = QString::fromUtf8("\u4e00 and \U0001F600");
    const QByteArray bytes = SavedMessageContent(m);
    QVERIFY(bytes.contains("Jos\xe9</font>"));
    QVERIFY(bytes.contains("</b>\x80 5?</font>"));
    QVERIFY(bytes.contains("\r\n&#19968; and &#128512;</font></div>\r\n"));
}

void TestSavedMessage::write()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SavedMessage m = received("Ann <al>", "Re: Lunch?", "Mon, 9 Dec 2002 10:22:33 -0800", "Bob <bb>");
    m.body = "first";

    const auto first = WriteSavedMessage(dir.path(), m);
    QVERIFY(first);
    QCOMPARE(QFileInfo(*first).fileName(), "Ann  al &&Re  Lunch&&Mon, 9 Dec 2002 10^22^33 -0800&&Bob  bb.htm");
    QCOMPARE(readFile(*first), SavedMessageContent(m));

    // The same message again replaces its own file.
    QCOMPARE(WriteSavedMessage(dir.path(), m), first);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // Another message of the same name keeps the first one.
    SavedMessage other = m;
    other.body = "second";
    const auto second = WriteSavedMessage(dir.path(), other);
    QVERIFY(second);
    QVERIFY(*second != *first);
    QCOMPARE(readFile(*first), SavedMessageContent(m));
    QCOMPARE(readFile(*second), SavedMessageContent(other));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    QCOMPARE(WriteSavedMessage(dir.path(), other), second);
}

void TestSavedMessage::writeCounterKeepsFields()
{
    QTemporaryDir dir;
    SavedMessage m = received("a", "s", "Mon, 9 Dec 2002 1:02:03", "t");
    QVERIFY(WriteSavedMessage(dir.path(), m));
    m.body = "other";
    const auto path = WriteSavedMessage(dir.path(), m);
    QVERIFY(path);
    const auto entry = ParseSavedMessageName(QFileInfo(*path).fileName());
    QVERIFY(entry);
    QCOMPARE(entry->from, "a");
    QCOMPARE(entry->subject, "s");
    QCOMPARE(entry->date, "Mon, 9 Dec 2002");
    QCOMPARE(entry->to, "t");
}

void TestSavedMessage::writeMissingFolder()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath("gone");
    QVERIFY(!WriteSavedMessage(gone, received("a", "s", "d", "t")));
    QVERIFY(!QFileInfo::exists(gone));
}

void TestSavedMessage::folders()
{
    QTemporaryDir dir;
    const QString mainDir = dir.path() + u'/';
    QVERIFY(QDir().mkpath(mainDir + "savedmgs/Sent"));
    QVERIFY(QDir().mkpath(mainDir + "savedmgs/Saved"));
    QVERIFY(QDir().mkpath(mainDir + "savedmgs/archive"));
    QFile stray(mainDir + "savedmgs/file.htm");
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();

    QCOMPARE(StoreDir(mainDir), mainDir + "savedmgs/");
    QCOMPARE(ListFolderNames(mainDir), QStringList({"archive", "Saved", "Sent"}));
    QCOMPARE(FolderPath(mainDir, "sent"), mainDir + "savedmgs/Sent");
    QCOMPARE(FolderPath(mainDir, "Work"), mainDir + "savedmgs/Work");
    QVERIFY(IsSentFolder("SENT"));
    QVERIFY(!IsSentFolder("Sent items"));
}

void TestSavedMessage::newFolderName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "Work" << true;
    QTest::newRow("blanks around") << " Work 2 " << true;
    QTest::newRow("existing ignoring case") << "saved" << false;
    QTest::newRow("existing") << "Sent" << false;
    QTest::newRow("only blanks") << "   " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("control") << "a\tb" << false;
}

void TestSavedMessage::newFolderName()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(IsAcceptableNewFolderName(typed, {"Saved", "Sent"}), accepted);
}

void TestSavedMessage::parseName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QStringList>("columns"); // from, subject, to, date, sort key

    QTest::newRow("received") << "Ann  al &&Re  Lunch&&Mon, 9 Dec 2002 10^22^33 -0800&&Bob  bb.htm" << true
                              << QStringList{"Ann  al ", "Re:  Lunch", "Bob  bb", "Mon, 9 Dec 2002", "19335"};
    QTest::newRow("sent copy") << "carol&&Hi&&12#14#2002 1^23^45 PM&&sent message.htm" << true
                               << QStringList{"carol", "Hi", "sent message", "12/14/2002", "19340"};
    QTest::newRow("leading blanks") << "a&&  s&&  Tue, 10 Dec 2002&&  t.htm" << true
                                    << QStringList{"a", "s", "t", "Tue, 10 Dec 2002", "19336"};
    QTest::newRow("unreadable date") << "a&&s&&Mo, 9. Dez 2002 10^22&&t.htm" << true
                                     << QStringList{"a", "s", "t", "Mo, 9. Dez 2002", "9. Dez 2002"};
    QTest::newRow("time without blank") << "a&&s&&10^22&&t.htm" << true
                                        << QStringList{"a", "s", "t", "10:", "10:"};
    QTest::newRow("more parts ignored") << "a&&b&&c&&d, 1 Jan 1950&&t.htm" << true
                                        << QStringList{"a", "b", "d, 1 Jan 1950", "c", "c"};
    QTest::newRow("any extension") << "a&&s&&d&&t.txt" << true << QStringList{"a", "s", "t", "d", "d"};
    QTest::newRow("counter part") << "a&&s&&d&&t&&2.htm" << true << QStringList{"a", "s", "t", "d", "d"};
    QTest::newRow("three parts") << "a&&s&&d.htm" << false << QStringList{};
    QTest::newRow("three characters") << "a.h" << false << QStringList{};
}

void TestSavedMessage::parseName()
{
    QFETCH(QString, fileName);
    QFETCH(bool, listed);
    QFETCH(QStringList, columns);
    const auto e = ParseSavedMessageName(fileName);
    QCOMPARE(e.has_value(), listed);
    if (!e)
        return;
    QCOMPARE(QStringList({e->from, e->subject, e->to, e->date, e->sortKey}), columns);
    QCOMPARE(e->fileName, fileName);
}

void TestSavedMessage::replyPrefixes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Re") << "Re  x" << "Re:  x";
    QTest::newRow("RE") << "RE  x" << "RE:  x";
    QTest::newRow("re") << "re  x" << "re:  x";
    QTest::newRow("run of prefixes") << "Re  RE  re  x" << "Re:  RE:  re:  x";
    QTest::newRow("inside words") << "Where are you" << "Where are you";
    QTest::newRow("later in the subject") << "Lunch Re x" << "Lunch Re x";
    QTest::newRow("mixed case") << "rE x" << "rE x";
    QTest::newRow("word starting with re") << "remote" << "remote";
}

void TestSavedMessage::replyPrefixes()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(RestoreReplyPrefixes(stored), shown);
}

void TestSavedMessage::readDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("d Mon yyyy") << "9 Dec 2002" << QDate(2002, 12, 9);
    QTest::newRow("Mon d yyyy") << "Dec 9 2002" << QDate(2002, 12, 9);
    QTest::newRow("Month d, yyyy") << "December 9, 2002" << QDate(2002, 12, 9);
    QTest::newRow("Sept") << "9 Sept 2002" << QDate(2002, 9, 9);
    QTest::newRow("d-Mon-yyyy") << "14-dec-2002" << QDate(2002, 12, 14);
    QTest::newRow("short date") << "12/14/2002" << QDate(2002, 12, 14);
    QTest::newRow("short date, day first when it must be") << "14/12/2002" << QDate(2002, 12, 14);
    QTest::newRow("two-digit year 02") << "12/14/02" << QDate(2002, 12, 14);
    QTest::newRow("two-digit year 30") << "1/2/30" << QDate(1930, 1, 2);
    QTest::newRow("iso") << "2002-12-14" << QDate(2002, 12, 14);
    QTest::newRow("no such day") << "31 Feb 2002" << QDate();
    QTest::newRow("foreign month") << "9 Dez 2002" << QDate();
    QTest::newRow("words") << "next week" << QDate();
    QTest::newRow("year only") << "2002" << QDate();
    QTest::newRow("zone behind") << "9 Dec 2002 -0800" << QDate();
    QTest::newRow("numbers without separators") << "12 14 2002" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestSavedMessage::readDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(ReadDateText(text).value_or(QDate()), date);
}

void TestSavedMessage::dayNumber()
{
    QCOMPARE(DayNumber(QDate(1950, 1, 1)), qint64(0));
    QCOMPARE(DayNumber(QDate(1949, 12, 31)), qint64(-1));
    QCOMPARE(DayNumber(QDate(2002, 12, 9)), qint64(19335));
    QCOMPARE(DayNumber(QDate(1977, 5, 19)), qint64(10000));
    QCOMPARE(DayNumber(QDate(2223, 10, 16)), qint64(99999));
    QCOMPARE(DateSortKey("Sat, 31 Dec 1949"), "-1");
}

void TestSavedMessage::generalDate()
{
    QCOMPARE(GeneralDateText(QDateTime(QDate(2002, 12, 14), QTime(13, 23, 45))), "12/14/2002 1:23:45 PM");
    QCOMPARE(GeneralDateText(QDateTime(QDate(2003, 1, 5), QTime(9, 5, 7))), "1/5/2003 9:05:07 AM");
    QCOMPARE(GeneralDateText(QDateTime(QDate(2003, 1, 5), QTime(0, 0))), "1/5/2003");

    // A sent copy dated this way sorts by its day.
    const SavedMessage s = sentCopy("carol", "Hi", GeneralDateText(QDateTime(QDate(2002, 12, 14), QTime(0, 0, 1))));
    const auto e = ParseSavedMessageName(SavedMessageFileName(s));
    QVERIFY(e);
    QCOMPARE(e->sortKey, "19340");
}

void TestSavedMessage::dragOverIndex_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("index");
    QTest::newRow("225 rounds to even 2") << 225.0 << 2;
    QTest::newRow("75 rounds to even 0") << 75.0 << 0;
    QTest::newRow("374 rounds down") << 374.0 << 2;
    QTest::newRow("376 rounds up") << 376.0 << 3;
    QTest::newRow("top") << 0.0 << 0;
}

void TestSavedMessage::dragOverIndex()
{
    QFETCH(double, y);
    QFETCH(int, index);
    QCOMPARE(DragOverFolderIndex(y, 150), index);
}

QTEST_GUILESS_MAIN(TestSavedMessage)
#include "tst_savedmessage.moc"
