#include <QtTest>

#include "automation/composetext.h"
#include "automation/sitepages.h"

using namespace qm;
namespace Mode = qm::ComposeFillMode;

namespace {
const QString kNbsp(QChar(0x00A0));
const QString kFox = QStringLiteral("The quick brown fox jumps over the lazy dog");
} // namespace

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
    void splitMailto_data();
    void splitMailto();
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
    QCOMPARE(in.body, QStringLiteral("a\r\nb"));
}

void TestComposeText::replyToPerService_data()
{
    QTest::addColumn<QString>("replyto");
    QTest::addColumn<QString>("yahoo");
    QTest::addColumn<QString>("hotmail");
    QTest::newRow("name and bracketed address")
        << "Reply-to:" + kNbsp + "Ann Lee <ann@x.test>" << "Ann Lee <ann@x.test>" << "<ann@x.test>";
    QTest::newRow("bare address") << "Reply-to:" + kNbsp + "ann@x.test" << "ann@x.test" << "ann@x.test";
    QTest::newRow("two brackets") << "Reply-to:" + kNbsp + "A <a@x>, B <b@x>" << "A <a@x>, B <b@x>"
                                  << "<a@x>, B <b@x>";
}

void TestComposeText::replyToPerService()
{
    QFETCH(QString, replyto);
    QFETCH(QString, yahoo);
    QFETCH(QString, hotmail);
    const ComposeInputs in = SavedMessageInputs(Mode::ReplyWithText, replyto, {}, {}, {});
    QCOMPARE(in.to, yahoo);
    QCOMPARE(HotmailTo(in.to), hotmail);
}

void TestComposeText::splitMailto_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::newRow("subject") << "bob?subject=Hi" << "bob" << "Hi";
    QTest::newRow("Subject") << "bob?Subject=Hi" << "bob" << "Hi";
    QTest::newRow("SUBJECT") << "bob?SUBJECT=Hi" << "bob" << "";
    QTest::newRow("no cut at &") << "bob?subject=Hi&body=Yo" << "bob" << "Hi&body=Yo";
    QTest::newRow("no decoding") << "bob?subject=Hi%20you" << "bob" << "Hi%20you";
    QTest::newRow("address only") << "bob" << "bob" << "";
    QTest::newRow("subject only") << "?subject=Hi" << "" << "Hi";
    QTest::newRow("body only") << "bob?body=Yo" << "bob" << "";
    QTest::newRow("ect= before ?") << "select=x@y?subject=Hi" << "select=x@y" << "Hi";
    QTest::newRow("empty") << "" << "" << "";
}

void TestComposeText::splitMailto()
{
    QFETCH(QString, text);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    const MailtoParts parts = SplitMailto(text);
    QCOMPARE(parts.to, to);
    QCOMPARE(parts.subject, subject);
}

void TestComposeText::rewrap_data()
{
    // Every text starts with an LF, as the quoted body does.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("43 characters, then a space") << "\n" + kFox + " and more words"
                                                 << "\n" + kFox + "\nand more words";
    const QString letters41(41, u'x');
    QTest::newRow("41 letters and a word") << "\n" + letters41 + " word" << "\n" + letters41 + " word";
    const QString letters42(42, u'x');
    QTest::newRow("space as 43rd character") << "\n" + letters42 + " word" << "\n" + letters42 + "\nword";
    const QString letters60(60, u'y');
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
    QTest::newRow("forward a>b") << Mode::Forward << "a>b" << "\n>\n>a>b";
    QTest::newRow("reply, CR LF lines") << Mode::ReplyWithText << "one\r\ntwo" << "\n>\n>one\r\n>two";
    QTest::newRow("send again adds no >") << Mode::SendAgain << "one\r\ntwo" << "\n\none\r\ntwo";
    QTest::newRow("send again re-wraps") << Mode::SendAgain << kFox + " more" << "\n\n" + kFox + "\nmore";
    QTest::newRow("reply re-wraps and quotes") << Mode::ReplyWithText << kFox + " more"
                                               << "\n>\n>" + kFox + "\n>more";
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
    QTest::newRow("reply blank") << Mode::ReplyBlank << "";
    QTest::newRow("forward") << Mode::Forward << "\n>\n>hi";
    QTest::newRow("send again") << Mode::SendAgain << "\n\nhi";
    QTest::newRow("mailto") << Mode::FromMailto << "";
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
    QTest::newRow("forward of a>b") << "\n>\n>a>b" << "\n<BR>&gt;\n<BR>&gt;a<BR>&gt;b";
    QTest::newRow("empty") << "" << "";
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
    QCOMPARE(TemplateOverBody(QStringLiteral("Dear <<first>>,"), QStringLiteral("typed")),
             QStringLiteral("Dear <<first>>,\r\n\r\ntyped"));
    QCOMPARE(TemplateOverBody(QStringLiteral("T"), QString()), QStringLiteral("T\r\n\r\n"));
}

QTEST_APPLESS_MAIN(TestComposeText)
#include "tst_composetext.moc"
