// Reading a sent copy out of posted compose data: keys, cutting, decoding,
// the plain-text body, and what the posted text can do to a file name.
#include <QtTest>

#include "automation/sentcopy.h"
#include "stores/savedmessage.h"

#include <QDir>
#include <QTemporaryDir>

using namespace qm;

// Every test here calls the functions directly and needs no window or browser.
class TestSentCopy : public QObject
{
    Q_OBJECT
private slots:
    void readSentCopy_data();
    void readSentCopy();
    void decode_data();
    void decode();
    void bodyHtml_data();
    void bodyHtml();
    void lettersOutsideTheCodePage_data();
    void lettersOutsideTheCodePage();
    void postedTextReachesNameOnlyThroughSafeNameRules_data();
    void postedTextReachesNameOnlyThroughSafeNameRules();
};

void TestSentCopy::readSentCopy_data()
{
    // posted holds the raw form body, and recorded says whether ReadSentCopy returns a copy at
    // all. The remaining columns are the decoded fields.
    QTest::addColumn<QByteArray>("posted");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");

    // %2C becomes a comma and '+' a blank. In the body, each CR LF pair gains a "<br>" in front of
    // it.
    QTest::newRow("example post")
        << QByteArray("box=Inbox&To=first%2Csecond&Cc=&Subj=Hi+there&Body=Line1%0D%0ALine2&SEND=Send") << true
        << "first,second" << "" << "" << "Hi there" << "Line1<br>\r\nLine2";
    QTest::newRow("all five yahoo fields")
        << QByteArray("box=Inbox&To=a%40x&Cc=c%40x&Bcc=b%40x&Subj=S&Body=B") << true << "a@x" << "c@x" << "b@x"
        << "S" << "B";
    QTest::newRow("hotmail keys")
        << QByteArray("curmbox=F1&to=carl%40x&cc=dana%40x&bcc=eve%40x&subject=Hi+you&body=y%0D%0Az&Send=Send")
        << true << "carl@x" << "dana@x" << "eve@x" << "Hi you" << "y<br>\r\nz";
    // When both spellings are present, the yahoo key (To, Subj) is taken, even though the hotmail
    // key comes first.
    QTest::newRow("yahoo key wins over the hotmail key")
        << QByteArray("x=1&to=second&To=first&subject=two&Subj=one") << true << "first" << "" << "" << "one" << "";
    // The fallback is chosen field by field: Subj is missing, so subject comes from the hotmail
    // key, while Body is present and wins.
    QTest::newRow("each field falls back on its own")
        << QByteArray("x=1&To=a&subject=hot&Body=yahoo") << true << "a" << "" << "" << "hot" << "yahoo";
    QTest::newRow("value runs to the end without a closing &")
        << QByteArray("x=1&To=a&Subj=last") << true << "a" << "" << "" << "last" << "";
    // Fields are split on '&' before values are decoded, so %26 never starts a new field.
    QTest::newRow("encoded & stays inside its value")
        << QByteArray("x=1&To=a&Subj=Tom+%26+Jerry&Body=%26Cc%3Dnot") << true << "a" << "" << "" << "Tom & Jerry"
        << "&amp;Cc=not"; // the plain body's "&" is escaped, and Cc is still empty
    QTest::newRow("plus typed in the subject")
        << QByteArray("x=1&To=a&Subj=1%2B1+is+2") << true << "a" << "" << "" << "1+1 is 2" << "";
    // Bytes are read through the code page: %E9 gives é, %80 gives €, and %93 and %94 give curly
    // quotes.
    QTest::newRow("code page characters")
        << QByteArray("x=1&To=a&Subj=caf%E9+%805+%93q%94") << true << "a" << "" << ""
        << QString::fromUtf8("caf\u00e9 \u20ac5 \u201cq\u201d") << "";
    // The compose page's code page lacks these letters: the browser sends
    // "&#321;" (escaped as %26%23321%3B) and the copy shows the letter.
    QTest::newRow("letters outside the code page")
        << QByteArray("x=1&To=%26%23321%3Bukasz+%3Cl%40x%3E&Subj=Cze%26%23347%3B%26%23263%3B+%26%23321%3Bukasz"
                      "&Body=Drogi+%26%23321%3Bukasz%2C%0D%0A%26%23128512%3B+%26amp%3B+%26%2360%3B")
        << true << QString::fromUtf8("Łukasz <l@x>") << "" << "" << QString::fromUtf8("Cześć Łukasz")
        << QString::fromUtf8("Drogi Łukasz,<br>\r\n😀 &amp;amp; &amp;#60;");
    // Keys are matched whole, so "Cc" is not found inside "Bcc".
    QTest::newRow("Bcc is not taken for Cc")
        << QByteArray("x=1&To=a&Bcc=hidden") << true << "a" << "" << "hidden" << "" << "";
    // A To at the very start of the data, with no '&' before it, is not found, and without a To
    // nothing is recorded.
    QTest::newRow("To as the first field is not found")
        << QByteArray("To=a&Subj=Hi") << false << "" << "" << "" << "" << "";
    // Key matching is case-sensitive.
    QTest::newRow("TO in capitals is not a key")
        << QByteArray("x=1&TO=a&Subj=Hi") << false << "" << "" << "" << "" << "";
    // An empty To means no copy, whatever Cc and Bcc hold.
    QTest::newRow("empty To with Cc and Bcc")
        << QByteArray("x=1&To=&Cc=c&Bcc=b&Subj=s") << false << "" << "" << "" << "" << "";
    QTest::newRow("no To field") << QByteArray("x=1&Cc=c&Subj=s") << false << "" << "" << "" << "" << "";
    // Only emptiness is rejected: a To that decodes to a single blank still gives a copy.
    QTest::newRow("To only blanks is recorded") << QByteArray("x=1&To=+") << true << " " << "" << "" << "" << "";
    QTest::newRow("no posted data") << QByteArray() << false << "" << "" << "" << "" << "";
}

void TestSentCopy::readSentCopy()
{
    QFETCH(QByteArray, posted);
    QFETCH(bool, recorded);
    const std::optional<SentCopy> copy = ReadSentCopy(posted);
    QCOMPARE(copy.has_value(), recorded);
    // The field columns are checked only when a copy was returned.
    if (!copy)
        return;
    QTEST(copy->to, "to");
    QTEST(copy->cc, "cc");
    QTEST(copy->bcc, "bcc");
    QTEST(copy->subject, "subject");
    QTEST(copy->body, "body");
}

// Worked cases: "100%25+sure%2541" gives "100% sure%41", because the '%' produced by %25 is not
// decoded again. "%%41" gives "%A", because a '%' without two hex digits after it is kept and the
// next '%' starts afresh.
void TestSentCopy::decode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("plus is a blank") << "a+b" << "a b";
    QTest::newRow("encoded plus stays a plus") << "a%2Bb" << "a+b";
    QTest::newRow("encoded percent is not read again") << "100%25+sure%2541" << "100% sure%41";
    QTest::newRow("lower-case hex digits") << "%2b%3c" << "+<";
    QTest::newRow("CR LF") << "x%0D%0Ay" << "x\r\ny";
    QTest::newRow("percent before one hex digit at the end") << "50%2" << "50%2";
    QTest::newRow("percent at the end") << "50%" << "50%";
    QTest::newRow("percent before a non-hex digit") << "%G1%2" << "%G1%2";
    QTest::newRow("percent before a plus") << "%+41" << "% 41";
    QTest::newRow("percent before an encoded byte") << "%%41" << "%A";
    // A byte that the code page leaves undefined keeps its own value, so %81 becomes U+0081.
    QTest::newRow("undefined code page byte kept") << "%81" << QString(QChar(0x0081));
    QTest::newRow("NUL decoded") << "a%00b" << QString::fromLatin1("a\0b", 3);
    QTest::newRow("empty") << "" << "";
}

void TestSentCopy::decode()
{
    QFETCH(QString, value);
    QTEST(DecodePostedValue(value), "decoded");
}

// Bodies fall into two kinds. Those holding a paragraph tag, a closing bold tag or a div tag, in
// any case, come back unchanged with no <br> added; "<pre" counts because it begins with "<p".
// Every other body gets &, < and > escaped and a "<br>" before each CR LF pair.
void TestSentCopy::bodyHtml_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("html");

    QTest::newRow("plain lines") << "a\r\nb\r\n" << "a<br>\r\nb<br>\r\n";
    QTest::newRow("only line breaks") << "\r\n\r\n" << "<br>\r\n<br>\r\n";
    QTest::newRow("lone LF and CR are not pairs") << "a\nb\rc" << "a\nb\rc";
    QTest::newRow("paragraph in capitals kept") << "<P>a\r\nb" << "<P>a\r\nb";
    QTest::newRow("closing bold in capitals kept") << "a</B>\r\nb" << "a</B>\r\nb";
    QTest::newRow("div kept") << "<Div>a</Div>\r\n" << "<Div>a</Div>\r\n";
    QTest::newRow("a typed br is text") << "a<br>b\r\nc" << "a&lt;br&gt;b<br>\r\nc";
    QTest::newRow("merge fields are text") << "Dear <<First Name>>,\r\nx > y" << "Dear &lt;&lt;First Name&gt;&gt;,<br>\r\nx &gt; y";
    QTest::newRow("typed entities are text") << "AT&T &lt; &amp;" << "AT&amp;T &amp;lt; &amp;amp;";
    QTest::newRow("pre starts with <p") << "<pre>a\r\nb" << "<pre>a\r\nb";
    QTest::newRow("empty") << "" << "";
}

void TestSentCopy::bodyHtml()
{
    QFETCH(QString, body);
    QTEST(SentBodyHtml(body), "html");
}

// Whatever the posted fields decode to, the copy lands as one file directly in
// the sent folder, with a name the file system takes.
void TestSentCopy::lettersOutsideTheCodePage_data()
{
    // Numeric references are decoded only when they name a letter outside the code page. Letters
    // the code page already holds, such as é, € and &, stay as typed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("decimal") << "&#321;ukasz" << QString::fromUtf8("Łukasz");
    QTest::newRow("hexadecimal") << "&#x141;&#X17C;" << QString::fromUtf8("Łż");
    QTest::newRow("beyond the basic plane") << "a&#128512;b" << QString::fromUtf8("a😀b");
    QTest::newRow("code page letters stay as typed") << "&#233; &#8364; &#60; &#38;" << "&#233; &#8364; &#60; &#38;";
    // A reference needs its ';' and at least one digit; otherwise it stays as text.
    QTest::newRow("no semicolon") << "&#321 x" << "&#321 x";
    QTest::newRow("no digits") << "&#; &#x;" << "&#; &#x;";
    // 55296 is a surrogate and 1114112 lies one past the last code point, so neither is decoded.
    QTest::newRow("surrogate code") << "&#55296;" << "&#55296;";
    QTest::newRow("past the last code point") << "&#1114112;" << "&#1114112;";
    // Twelve digits is more than is accepted, even when the value they give is small.
    QTest::newRow("too many digits") << "&#000000000321;" << "&#000000000321;";
    QTest::newRow("named entity stays") << "&amp;#321;" << "&amp;#321;";
    // A plain '&' just before "&#" does not stop the reference from being decoded.
    QTest::newRow("after an ampersand") << "&&#321;" << QString::fromUtf8("&Ł");
    QTest::newRow("at the end") << "x&#" << "x&#";
}

void TestSentCopy::lettersOutsideTheCodePage()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeOutsideCodePage(text), decoded);
}

void TestSentCopy::postedTextReachesNameOnlyThroughSafeNameRules_data()
{
    QTest::addColumn<QByteArray>("posted");
    QTest::addColumn<QString>("name");

    // In the name, the date's '/' becomes '#' and ':' becomes '^'. This follows from the date set
    // on the message below, 12/14/2002 1:23:45 PM.
    const QString date = QStringLiteral("12#14#2002 1^23^45 PM");
    // NUL, CR, LF, tab and DEL each become a blank. "a\0b\r\nc" gives "a b  c", and the subject
    // "s\tt\x7F" gives "s t ".
    QTest::newRow("NUL and line ends")
        << QByteArray("x=1&To=a%00b%0D%0Ac&Subj=s%09t%7F") << "a b  c&&s t &&" + date + "&&sent message.htm";
    // Slashes and backslashes become blanks, and the dot at the start of the name becomes '_'. So
    // ../../x gives "_. .. x", while the subject keeps its leading dots because it does not start
    // the name.
    QTest::newRow("separators and dot dot")
        << QByteArray("x=1&To=..%2F..%2Fx&Subj=..%5C..%5Cy") << "_. .. x&&.. .. y&&" + date + "&&sent message.htm";
    QTest::newRow("leading dot") << QByteArray("x=1&To=.hidden&Subj=s") << "_hidden&&s&&" + date + "&&sent message.htm";
    // %81 and %9D decode to C1 control characters, and each becomes a blank.
    QTest::newRow("code page controls") << QByteArray("x=1&To=a%81%9Db&Subj=s")
                                        << "a  b&&s&&" + date + "&&sent message.htm";
    // Each %80 decodes to €, which takes three bytes in UTF-8. The To field is therefore 90 bytes
    // and the subject 240 bytes. The empty expected name leaves only the general checks for this
    // row.
    QTest::newRow("over 255 bytes of UTF-8") << QByteArray("x=1&To=" + QByteArray(30 * 3, 'x').replace("xxx", "%80")
                                                       + "&Subj=" + QByteArray(80 * 3, 'x').replace("xxx", "%80"))
                                             << QString();
}

void TestSentCopy::postedTextReachesNameOnlyThroughSafeNameRules()
{
    QFETCH(QByteArray, posted);
    QFETCH(QString, name);

    const std::optional<SentCopy> copy = ReadSentCopy(posted);
    QVERIFY(copy);
    SavedMessage m;
    // Filled as a sent copy would be. The fixed date makes the expected names above exact.
    m.from = QString::fromLatin1(kSentMessageFrom);
    m.to = copy->to;
    m.subject = copy->subject;
    m.date = QStringLiteral("12/14/2002 1:23:45 PM");
    m.body = copy->body;
    m.is_sent = true;

    // A fresh temporary folder means that any file the name sends outside Sent would show up in
    // the check below.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sent = dir.filePath(QStringLiteral("Sent"));
    QVERIFY(QDir().mkpath(sent));
    const std::optional<QString> path = WriteSavedMessage(sent, m);
    QVERIFY(path);
    // Hidden files are listed too, so a name starting with a dot would still be counted.
    const QStringList files = QDir(sent).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    // The temporary folder must hold only Sent, so a name containing "../" cannot have written
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Sent")});
    const QString written = files.first();
    QCOMPARE(QFileInfo(*path).fileName(), written);
    // The name's UTF-8 length must stay within kMaxFileNameBytes. This is what the over-255-bytes
    // row exercises.
    QVERIFY(written.toUtf8().size() <= kMaxFileNameBytes);
    for (QChar c : written)
        QVERIFY2(c.category() != QChar::Other_Control && c != u'/' && c != u'\\', qPrintable(written));
    QVERIFY(written.endsWith(QLatin1String("&&sent message.htm")));
    // The exact name is compared only for rows that supply one.
    if (!name.isEmpty())
        QCOMPARE(written, name);
    // The list reads the fields back from the name.
    QVERIFY(ParseSavedMessageName(written).has_value());
}

// Runs the tests without creating a QApplication, since no widget is used.
QTEST_APPLESS_MAIN(TestSentCopy)
#include "tst_sentcopy.moc"
