/*
 * Data-driven Qt tests pin down how compose text is built from saved messages and mailto links:
 * label stripping, per-service recipient lists, mailto decoding, rewrapping, quoting, and the HTML
 * or form text sent to the message area. Each check pairs a `_data` slot, which fills a table of
 * named rows, with a slot of the same name that QtTest runs once per row and that reads the
 * columns with QFETCH or QTEST. The functions under test are called directly with plain strings,
 * so no page or network is involved. The compose modes come from `ComposeFillMode`, which selects
 * the prefix and quoting.
 */
#include <QtTest>

#include "automation/composetext.h"
#include "automation/sitepages.h"

using namespace qm;
namespace Mode = qm::ComposeFillMode;

namespace {
// No-break space, which the saved-message labels below place after the colon; the label-stripping
// rows expect it to be dropped just like an ordinary blank.
const QString kNbsp(QChar(0x00A0));
// This pangram is 43 characters long, exactly the width the rewrap rows test against, so a space
// right after it is the first one that gets turned into a line break.
const QString kFox = QStringLiteral("The quick brown fox jumps over the lazy dog");
} // namespace

// Each `_data` slot must keep its column order matching the QFETCH and QTEST calls in its partner
// slot; the last two slots are plain single checks without a table.
class TestComposeText : public QObject
{
    Q_OBJECT
private slots:
    void removeLabel_data();
    void removeLabel();
    void savedInputs_data();
    void savedInputs();
    void replyToPerService_data();
    void replyToPerService();
    void readMailto_data();
    void readMailto();
    void rewrap_data();
    void rewrap();
    void quoteBody_data();
    void quoteBody();
    void bodyFieldText_data();
    void bodyFieldText();
    void yahooMessageArea_data();
    void yahooMessageArea();
    void yahooMessageAreaField();
    void templateOverBody();
};

void TestComposeText::removeLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // `RemoveLabel` cuts through the first colon only, then drops any run of blanks and no-break
    // spaces after it. Tabs and trailing blanks are kept, and text with no colon comes back
    // unchanged.
    QTest::newRow("label and nbsp") << "To:" + kNbsp + "bob@x.test" << "bob@x.test";
    QTest::newRow("blanks and nbsp mixed") << "To: " + kNbsp + " " + kNbsp + "bob" << "bob";
    QTest::newRow("first colon only") << "Subject:" + kNbsp + "Re: lunch" << "Re: lunch";
    QTest::newRow("no colon") << "plain text" << "plain text";
    QTest::newRow("trailing blanks stay") << "To: bob  " << "bob  ";
    QTest::newRow("tab stays") << "To:\tbob" << "\tbob";
    QTest::newRow("empty value") << "Cc:" + kNbsp << "";
    QTest::newRow("empty") << "" << "";
}

void TestComposeText::removeLabel()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(RemoveLabel(text), result);
}

void TestComposeText::savedInputs_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    const QString subject = "Subject:" + kNbsp + "Re: lunch";
    // Both reply modes take the recipient from the Reply-to text and prefix the subject with "RE:
    // ". Forward leaves To empty and uses "FWD: ". Send again reuses the To text and the bare
    // subject, all after labels are removed.
    QTest::newRow("reply with text") << Mode::ReplyWithText << "ann@x.test" << "RE: Re: lunch";
    QTest::newRow("reply blank") << Mode::ReplyBlank << "ann@x.test" << "RE: Re: lunch";
    QTest::newRow("forward") << Mode::Forward << "" << "FWD: Re: lunch";
    QTest::newRow("send again") << Mode::SendAgain << "bob@x.test" << "Re: lunch";
}

void TestComposeText::savedInputs()
{
    QFETCH(int, which);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    const ComposeInputs in = SavedMessageInputs(which, "Reply-to:" + kNbsp + "ann@x.test",
                                                "To:" + kNbsp + "bob@x.test",
                                                "Subject:" + kNbsp + "Re: lunch", "a\r\nb");
    QCOMPARE(in.to, to);
    QCOMPARE(in.subject, subject);
    // The body is passed through untouched in every mode, CR LF included.
    QCOMPARE(in.body, QStringLiteral("a\r\nb"));
}

void TestComposeText::replyToPerService_data()
{
    QTest::addColumn<QString>("replyto");
    QTest::addColumn<QString>("yahoo");
    QTest::addColumn<QString>("hotmail");
    // The first column is what `SavedMessageInputs` gives as To, the second what `HotmailTo` makes
    // of it. A named entry is cut down to its bracketed address, together with the blank before
    // it, while bare addresses and their leading blanks stay.
    QTest::newRow("name and bracketed address")
        << "Reply-to:" + kNbsp + "Ann Lee <ann@x.test>" << "Ann Lee <ann@x.test>" << "<ann@x.test>";
    QTest::newRow("bare address") << "Reply-to:" + kNbsp + "ann@x.test" << "ann@x.test" << "ann@x.test";
    QTest::newRow("two brackets") << "Reply-to:" + kNbsp + "A <a@x>, B <b@x>" << "A <a@x>, B <b@x>"
                                  << "<a@x>,<b@x>";
    QTest::newRow("bare address, then a named one") << "Reply-to:" + kNbsp + "a@x.test,\"Bob C\" <b@x.test>"
                                                    << "a@x.test,\"Bob C\" <b@x.test>" << "a@x.test,<b@x.test>";
    // Commas inside double quotes, escaped quotes included, do not split entries, so "Lee, Ann"
    // stays one name that is dropped whole.
    QTest::newRow("comma in a quoted name")
        << "Reply-to:" + kNbsp + "\"Lee, Ann\" <ann@x.test>, c@x.test, \"D \\\"Q\\\", E\" <d@x.test>"
        << "\"Lee, Ann\" <ann@x.test>, c@x.test, \"D \\\"Q\\\", E\" <d@x.test>"
        << "<ann@x.test>, c@x.test,<d@x.test>";
    // An opening quote that never closes still lets the bracketed address be found.
    QTest::newRow("name left open") << "Reply-to:" + kNbsp + "\"Bob <b@x.test>" << "\"Bob <b@x.test>"
                                    << "<b@x.test>";
}

void TestComposeText::replyToPerService()
{
    QFETCH(QString, replyto);
    QFETCH(QString, yahoo);
    QFETCH(QString, hotmail);
    // To, Subject and body are left empty so that only the Reply-to handling is being checked.
    const ComposeInputs in = SavedMessageInputs(Mode::ReplyWithText, replyto, {}, {}, {});
    QCOMPARE(in.to, yahoo);
    QCOMPARE(HotmailTo(in.to), hotmail);
}

void TestComposeText::readMailto_data()
{
    // The text as the launcher hands it over: the link without "mailto:".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    const QString crlf = QStringLiteral("\r\n");

    // The examples of RFC 6068, section 6.1.
    QTest::newRow("6.1 individual") << "chris@example.com" << "chris@example.com" << "" << "" << "" << "";
    QTest::newRow("6.1 subject") << "infobot@example.com?subject=current-issue" << "infobot@example.com"
                                 << "" << "" << "current-issue" << "";
    QTest::newRow("6.1 body") << "infobot@example.com?body=send%20current-issue" << "infobot@example.com"
                              << "" << "" << "" << "send current-issue";
    QTest::newRow("6.1 two body lines")
        << "infobot@example.com?body=send%20current-issue%0D%0Asend%20index" << "infobot@example.com" << ""
        << "" << "" << QString(QStringLiteral("send current-issue") + crlf + QStringLiteral("send index"));
    // Fields other than to, cc, bcc, subject and body are ignored without error.
    QTest::newRow("6.1 In-Reply-To ignored") << "list@example.org?In-Reply-To=%3C3469A91.D10AF4C@example.com%3E"
                                             << "list@example.org" << "" << "" << "" << "";
    QTest::newRow("6.1 subscribe") << "majordomo@example.com?body=subscribe%20bamboo-l" << "majordomo@example.com"
                                   << "" << "" << "" << "subscribe bamboo-l";
    QTest::newRow("6.1 cc and body") << "joe@example.com?cc=bob@example.com&body=hello" << "joe@example.com"
                                     << "bob@example.com" << "" << "" << "hello";
    QTest::newRow("6.1 to field") << "?to=joe@example.com&cc=bob@example.com&body=hello" << "joe@example.com"
                                  << "bob@example.com" << "" << "" << "hello";
    // The example the RFC calls wrong: the second "?" is part of the Cc value.
    QTest::newRow("6.1 two question marks") << "joe@example.com?cc=bob@example.com?body=hello"
                                            << "joe@example.com" << "bob@example.com?body=hello" << "" << ""
                                            << "";
    // Percent escapes in the address part are decoded too, so an escaped "%", "?" or "&" turns
    // into a literal character in the address.
    QTest::newRow("6.1 percent in address") << "gorby%25kremvax@example.com" << "gorby%kremvax@example.com"
                                            << "" << "" << "" << "";
    QTest::newRow("6.1 question mark in address") << "unlikely%3Faddress@example.com?blat=foop"
                                                  << "unlikely?address@example.com" << "" << "" << "" << "";
    QTest::newRow("6.1 ampersand in address") << "Mike%26family@example.org" << "Mike&family@example.org" << ""
                                              << "" << "" << "";
    // Section 6.2.
    QTest::newRow("6.2 quoted at sign") << "%22not%40me%22@example.org" << "\"not@me\"@example.org" << "" << ""
                                        << "" << "";
    QTest::newRow("6.2 backslashes") << "%22oh%5C%5Cno%22@example.org" << "\"oh\\\\no\"@example.org" << "" << ""
                                     << "" << "";
    QTest::newRow("6.2 ugly") << "%22%5C%5C%5C%22it's%5C%20ugly%5C%5C%5C%22%22@example.org"
                              << "\"\\\\\\\"it's\\ ugly\\\\\\\"\"@example.org" << "" << "" << "" << "";
    // Section 6.3.
    QTest::newRow("6.3 UTF-8 subject") << "user@example.org?subject=caf%C3%A9" << "user@example.org" << "" << ""
                                       << "café" << "";
    // Encoded words in a subject are not decoded further; only the percent layer is removed.
    QTest::newRow("6.3 encoded word, UTF-8")
        << "user@example.org?subject=%3D%3Futf-8%3FQ%3Fcaf%3DC3%3DA9%3F%3D" << "user@example.org" << "" << ""
        << "=?utf-8?Q?caf=C3=A9?=" << "";
    QTest::newRow("6.3 encoded word, Latin-1")
        << "user@example.org?subject=%3D%3Fiso-8859-1%3FQ%3Fcaf%3DE9%3F%3D" << "user@example.org" << "" << ""
        << "=?iso-8859-1?Q?caf=E9?=" << "";
    QTest::newRow("6.3 subject and body") << "user@example.org?subject=caf%C3%A9&body=caf%C3%A9"
                                          << "user@example.org" << "" << "" << "café" << "café";
    QTest::newRow("6.3 domain") << "user@%E7%B4%8D%E8%B1%86.example.org?subject=Test&body=NATTO"
                                << "user@納豆.example.org" << "" << "" << "Test" << "NATTO";
    QTest::newRow("6.3 punycode domain") << "user@xn--99zt52a.example.org?subject=Test&body=NATTO"
                                         << "user@xn--99zt52a.example.org" << "" << "" << "Test" << "NATTO";
    // Section 2: several addresses.
    QTest::newRow("2 list") << "addr1@an.example,addr2@an.example" << "addr1@an.example,addr2@an.example" << ""
                            << "" << "" << "";
    QTest::newRow("2 list in to field") << "?to=addr1@an.example,addr2@an.example"
                                        << "addr1@an.example,addr2@an.example" << "" << "" << "" << "";
    // An address before "?" and a to field are joined with a comma into one list.
    QTest::newRow("2 address and to field") << "addr1@an.example?to=addr2@an.example"
                                            << "addr1@an.example,addr2@an.example" << "" << "" << "" << "";

    // Older links written in the code page, and mixed ones.
    QTest::newRow("1252 address") << "zo%EB@example.test" << "zoë@example.test" << "" << "" << "" << "";
    // Escaped bytes that do not form valid UTF-8 are read one byte each as Windows-1252. For
    // example, %FC gives ü and %80 gives €. Valid UTF-8 runs in the same value are still decoded
    // as UTF-8.
    QTest::newRow("1252 subject") << "a@x?subject=Gr%FC%DFe%20%80uro" << "a@x" << "" << "" << "Grüße €uro"
                                  << "";
    QTest::newRow("1252 and UTF-8 runs") << "a@x?subject=caf%E9%20caf%C3%A9" << "a@x" << "" << ""
                                         << "café café" << "";
    // C0 AF is an overlong encoding and is rejected as UTF-8, so both bytes fall back to the code
    // page.
    QTest::newRow("overlong form is not UTF-8") << "a@x?subject=%C0%AF" << "a@x" << "" << "" << "À¯" << "";
    QTest::newRow("raw letters stay") << "zoë@x?subject=Grüße" << "zoë@x" << "" << "" << "Grüße" << "";

    // Field names, separators and escapes.
    QTest::newRow("subject") << "bob?subject=Hi" << "bob" << "" << "" << "Hi" << "";
    // Field names match regardless of case.
    QTest::newRow("Subject") << "bob?Subject=Hi" << "bob" << "" << "" << "Hi" << "";
    QTest::newRow("SUBJECT") << "bob?SUBJECT=Hi" << "bob" << "" << "" << "Hi" << "";
    QTest::newRow("cut at &") << "bob?subject=Hi&body=Yo" << "bob" << "" << "" << "Hi" << "Yo";
    QTest::newRow("decoded blank") << "bob?subject=Hi%20you" << "bob" << "" << "" << "Hi you" << "";
    // A "+" is kept as is, not turned into a space.
    QTest::newRow("plus stays") << "bob?subject=1+1" << "bob" << "" << "" << "1+1" << "";
    QTest::newRow("escaped separators in a value") << "bob?subject=a%26b%3Dc%3Fd" << "bob" << "" << ""
                                                   << "a&b=c?d" << "";
    // Field names are decoded before matching, so "%73ubject" counts as subject.
    QTest::newRow("escaped field name") << "bob?%73ubject=Hi" << "bob" << "" << "" << "Hi" << "";
    QTest::newRow("address only") << "bob" << "bob" << "" << "" << "" << "";
    QTest::newRow("subject only") << "?subject=Hi" << "" << "" << "" << "Hi" << "";
    QTest::newRow("body only") << "bob?body=Yo" << "bob" << "" << "" << "" << "Yo";
    // Text before the first "?" is never read as a field, and "object=" is not mistaken for
    // "subject=" just because it ends the same way.
    QTest::newRow("ect= before ?") << "select=x@y?subject=Hi" << "select=x@y" << "" << "" << "Hi" << "";
    QTest::newRow("other field ending in ect=") << "bob?object=x&subject=Hi" << "bob" << "" << "" << "Hi" << "";
    // Repeated to, cc and bcc fields add to their lists with commas, while for subject and body
    // only the first value is kept.
    QTest::newRow("all fields, any case")
        << "a@x?TO=b@x&Cc=c@x&BCC=d@x&cc=e@x&bcc=f@x&subject=S&body=B&subject=T&body=C"
        << "a@x,b@x" << "c@x,e@x" << "d@x,f@x" << "S" << "B";
    QTest::newRow("value with =") << "bob?body=a=b" << "bob" << "" << "" << "" << "a=b";
    // A field with no "=" is skipped; an "=" inside a value is kept.
    QTest::newRow("field without =") << "bob?subject&body=Yo" << "bob" << "" << "" << "" << "Yo";
    QTest::newRow("empty fields") << "bob?&&subject=&to=&cc=" << "bob" << "" << "" << "" << "";
    // Escapes that are cut short or have no valid hex digits stay as literal text.
    QTest::newRow("lone and short escapes") << "bob?subject=100%&body=%2" << "bob" << "" << "" << "100%" << "%2";
    QTest::newRow("bad hex") << "bob?subject=%zz%4" << "bob" << "" << "" << "%zz%4" << "";
    QTest::newRow("empty") << "" << "" << "" << "" << "" << "";

    // Links as web pages and shells really pass them.
    QStringList rcpts;
    // These 30 addresses check that a long recipient list comes through whole and still leaves the
    // subject readable.
    for (int i = 1; i <= 30; ++i)
        rcpts << QStringLiteral("rcpt%1@example.test").arg(i);
    QTest::newRow("30 recipients and a subject")
        << rcpts.join(u',') + "?subject=Team%20lunch" << rcpts.join(u',') << "" << "" << "Team lunch" << "";
    QString longBody;
    QString longBodyEscaped;
    // Each pass adds one 27-character line, so the loop stops after 371 passes at 10,017
    // characters. The cc field after the body checks that parsing goes on past the long value.
    while (longBody.size() < 10000) {
        longBody += QString::fromUtf8("Café déjà vu, 100% & more\r\n");
        longBodyEscaped += QStringLiteral("Caf%C3%A9%20d%C3%A9j%C3%A0%20vu,%20100%25%20%26%20more%0D%0A");
    }
    QTest::newRow("10,000-character body with escapes")
        << "a@x?subject=Long&body=" + longBodyEscaped + "&cc=c@x" << "a@x" << "c@x" << "" << "Long" << longBody;
    QTest::newRow("fragment after the address") << "bob@x.test#frag" << "bob@x.test" << "" << "" << "" << "";
    // An unescaped "#" ends the link, so the body after it is lost, while an escaped %23 stays in
    // the value.
    QTest::newRow("fragment after a field") << "bob@x.test?subject=frag#section2&body=no"
                                            << "bob@x.test" << "" << "" << "frag" << "";
    QTest::newRow("escaped # stays in the field") << "bob@x.test?subject=C%23%20notes"
                                                  << "bob@x.test" << "" << "" << "C# notes" << "";
    QTest::newRow("fragment alone") << "#top" << "" << "" << "" << "" << "";
    // A lone "?" or a fragment alone gives all fields empty.
    QTest::newRow("no address, no fields") << "?" << "" << "" << "" << "" << "";
}

void TestComposeText::readMailto()
{
    QFETCH(QString, text);
    const MailtoParts parts = ReadMailto(text);
    QTEST(parts.to, "to");
    QTEST(parts.cc, "cc");
    QTEST(parts.bcc, "bcc");
    QTEST(parts.subject, "subject");
    QTEST(parts.body, "body");
}

void TestComposeText::rewrap_data()
{
    // Every text starts with an LF, as the quoted body does.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // A space at column 43 or later, counted from the last LF, becomes an LF, and the count starts
    // again from there.
    QTest::newRow("43 characters, then a space") << "\n" + kFox + " and more words"
                                                 << "\n" + kFox + "\nand more words";
    const QString letters41(41, u'x');
    // Here the space is the 42nd character, one short of the width, so nothing changes.
    QTest::newRow("41 letters and a word") << "\n" + letters41 + " word" << "\n" + letters41 + " word";
    const QString letters42(42, u'x');
    QTest::newRow("space as 43rd character") << "\n" + letters42 + " word" << "\n" + letters42 + "\nword";
    const QString letters60(60, u'y');
    // A word longer than the width is never split; the break waits for the first space after it.
    QTest::newRow("60-letter word") << "\n" + letters60 << "\n" + letters60;
    QTest::newRow("60-letter word, then words") << "\n" + letters60 + " a b"
                                                << "\n" + letters60 + "\na b";
    QTest::newRow("LF resets the count") << "\n" + letters41 + "\n" + letters41 + " z"
                                         << "\n" + letters41 + "\n" + letters41 + " z";
    // A CR is counted like a letter: the CR before the LF does not reset.
    QTest::newRow("CR counts") << "\n" + letters41 + "\r x" << "\n" + letters41 + "\r\nx";
    QTest::newRow("wrap twice") << "\n" + kFox + " " + kFox + " end"
                                << "\n" + kFox + "\n" + kFox + "\nend";
}

void TestComposeText::rewrap()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(Rewrap(text), result);
}

void TestComposeText::quoteBody_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("result");
    // Quoting adds "\n>\n>" before the body and a ">" after each LF. Send again adds "\n\n" and no
    // ">" marks. A ">" already inside a line is left alone.
    QTest::newRow("forward a>b") << Mode::Forward << "a>b" << "\n>\n>a>b";
    QTest::newRow("reply, CR LF lines") << Mode::ReplyWithText << "one\r\ntwo" << "\n>\n>one\r\n>two";
    QTest::newRow("send again adds no >") << Mode::SendAgain << "one\r\ntwo" << "\n\none\r\ntwo";
    QTest::newRow("send again re-wraps") << Mode::SendAgain << kFox + " more" << "\n\n" + kFox + "\nmore";
    // The LF added by rewrapping also gets a ">", so the body is wrapped before it is quoted.
    QTest::newRow("reply re-wraps and quotes") << Mode::ReplyWithText << kFox + " more"
                                               << "\n>\n>" + kFox + "\n>more";
    // An empty body still gets the full quote prefix.
    QTest::newRow("empty body") << Mode::Forward << "" << "\n>\n>";
}

void TestComposeText::quoteBody()
{
    QFETCH(int, which);
    QFETCH(QString, body);
    QFETCH(QString, result);
    QCOMPARE(QuoteBody(which, body), result);
}

void TestComposeText::bodyFieldText_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("result");
    QTest::newRow("reply with text") << Mode::ReplyWithText << "\n>\n>hi";
    // Reply blank ignores the body, and a mailto body goes in as is; the other modes give the same
    // text as `QuoteBody`.
    QTest::newRow("reply blank") << Mode::ReplyBlank << "";
    QTest::newRow("forward") << Mode::Forward << "\n>\n>hi";
    QTest::newRow("send again") << Mode::SendAgain << "\n\nhi";
    QTest::newRow("mailto") << Mode::FromMailto << "hi";
}

void TestComposeText::bodyFieldText()
{
    QFETCH(int, which);
    QFETCH(QString, result);
    QCOMPARE(BodyFieldText(which, QStringLiteral("hi")), result);
}

void TestComposeText::yahooMessageArea_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    // For the HTML form, "&" and "<" are escaped and every ">" becomes a line break plus "&gt;".
    // CR LF is kept, and an existing entity is escaped again rather than passed through.
    QTest::newRow("forward of a>b") << "\n>\n>a>b" << "\n<BR>&gt;\n<BR>&gt;a<BR>&gt;b";
    QTest::newRow("empty") << "" << "";
    // The closing ">" of the tag becomes "<BR>&gt;" like any other ">", and the opening "<"
    // becomes "&lt;".
    QTest::newRow("markup stays text") << "<img src=x onerror=alert(1)>"
                                       << "&lt;img src=x onerror=alert(1)<BR>&gt;";
    QTest::newRow("ampersand") << "Tom & Jerry &amp;" << "Tom &amp; Jerry &amp;amp;";
    QTest::newRow("line ends kept") << "a\r\nb" << "a\r\nb";
}

void TestComposeText::yahooMessageArea()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(YahooMessageAreaHtml(text), html);
}

void TestComposeText::yahooMessageAreaField()
{
    // The form field takes the text; only ">" is rewritten.
    QCOMPARE(YahooMessageAreaText(QStringLiteral("\n>\n>a>b & <c")),
             QStringLiteral("\n<BR>&gt;\n<BR>&gt;a<BR>&gt;b & <c"));
}

void TestComposeText::templateOverBody()
{
    // The template goes first, then a blank line as two CR LFs, then the typed text. Template
    // placeholders are not filled in.
    QCOMPARE(TemplateOverBody(QStringLiteral("Dear <<first>>,"), QStringLiteral("typed")),
             QStringLiteral("Dear <<first>>,\r\n\r\ntyped"));
    // With no typed text the separator is still added.
    QCOMPARE(TemplateOverBody(QStringLiteral("T"), QString()), QStringLiteral("T\r\n\r\n"));
}

// No application object is created, since every check only calls string functions.
QTEST_APPLESS_MAIN(TestComposeText)
#include "tst_composetext.moc"
