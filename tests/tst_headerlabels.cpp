/*
 * Checks the per-language header label tables and the language detection done with the subject
 * labels. It also reads from, to, subject, date and body out of page text in the "yahoo" and
 * "hotmail" layouts, and tests the body tidying step. The helpers build page text with CR LF line
 * ends and wrap a fixed HTML result into the callable that ReadDisplayedMessage takes for the
 * body. The language index is passed by pointer, so a read both uses it as the starting language
 * and updates it. The tables are built once and shared by all tests.
 */
#include "automation/headerlabels.h"
#include "automation/readmessage.h"

#include <QtTest>

using namespace qm;

namespace {

// Some spaced labels put this no-break space before the colon instead of a plain blank.
const QString kNbsp(QChar(0x00A0));

// Page text as the browser gives it: lines joined by CR LF.
QString page(const QStringList &lines)
{
    // The last line also ends in CR LF; the body and date cases depend on every line having a CR.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// std::nullopt stands for a page without the message element, which sends the reader to its
// fallback body.
std::function<std::optional<QString>()> body(const std::optional<QString> &html)
{
    return [html] { return html; };
}

const HeaderLabelTables &tables()
{
    // Built on first use and kept for every test in the run.
    static const HeaderLabelTables t = FillHeaderLabels();
    return t;
}

} // namespace

class TestHeaderLabels : public QObject
{
    Q_OBJECT

private slots:
    void tables();
    void detectLanguage_data();
    void detectLanguage();
    void yahoo_data();
    void yahoo();
    void yahooFallbackBody();
    void hotmail_data();
    void hotmail();
    void hotmailLabelsTouching();
    void failureStillDetectsLanguage();
    void tidyBody_data();
    void tidyBody();
};

void TestHeaderLabels::tables()
{
    // The leading "::" picks the helper in the unnamed namespace over the slot with the same name.
    const HeaderLabelTables &t = ::tables();
    for (const QStringList *l : {&t.label_from, &t.label_to, &t.label_reply, &t.label_subject, &t.label_date,
                                 &t.label_from_spaced, &t.label_to_spaced, &t.label_reply_spaced,
                                 &t.label_subject_spaced, &t.label_date_spaced})
        QCOMPARE(l->size(), kNumLang);

    // The subject list gives the order of the language indices used below, for example 1 for
    // "Betreff:" and 7 for "Ämne:".
    QCOMPARE(t.label_subject, QStringList({"Subject:", "Betreff:", "Objet:", "Oggetto:", "Asunto:", "Assunto:",
                                           "Onderwerp:", QString::fromUtf8("\u00C4mne:")}));
    // In these two places the spaced form is not the plain word with a blank, so the loop below
    // skips them.
    QCOMPARE(t.label_reply.at(LangEnglish), "Return-Path:");
    QCOMPARE(t.label_reply_spaced.at(LangEnglish), "Reply-To :");
    QCOMPARE(t.label_to.at(LangFrench), QString(QChar(0x00C0)) + u':');
    QCOMPARE(t.label_to_spaced.at(LangFrench), "A :");
    QCOMPARE(t.label_reply.at(LangFrench), QString::fromUtf8("R\u00E9pondre \u00E0:"));
    QCOMPARE(t.label_from.at(LangSwedish), QString::fromUtf8("Fr\u00E5n:"));
    QCOMPARE(t.label_reply_spaced.at(LangSwedish), "Svara till" + kNbsp + u':');
    QCOMPARE(t.label_subject_spaced.at(LangSwedish), QString::fromUtf8("\u00C4mne") + kNbsp + u':');

    // Every other spaced label is the plain word, a blank and the colon;
    // Dutch has no blank in either form.
    const QList<QPair<const QStringList *, const QStringList *>> pairs = {
        {&t.label_from, &t.label_from_spaced},       {&t.label_to, &t.label_to_spaced},
        {&t.label_reply, &t.label_reply_spaced},     {&t.label_subject, &t.label_subject_spaced},
        {&t.label_date, &t.label_date_spaced}};
    for (const auto &[plain, spaced] : pairs) {
        for (int i = 0; i < kNumLang; ++i) {
            const QString &s = spaced->at(i);
            if (i == LangDutch) {
                QCOMPARE(s, plain->at(i));
            } else if (plain == &t.label_reply && i == LangEnglish) {
                continue;
            } else if (plain == &t.label_to && i == LangFrench) {
                continue;
            } else {
                QVERIFY2(s.endsWith(u" :") || s.endsWith(kNbsp + u':'), qPrintable(s));
                // Dropping the blank or no-break space and the colon, then adding the colon back,
                // must give the plain label.
                QCOMPARE(s.left(s.size() - 2) + u':', plain->at(i));
            }
        }
    }
}

void TestHeaderLabels::detectLanguage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("spaced");
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("detected");

    // lang is the current language passed in and detected is the result. The current language is
    // tried first, then the others from index 0 on. When nothing matches, the current language is
    // kept.
    QTest::newRow("english stays") << "Subject: x" << false << 0 << 0;
    QTest::newRow("german after english") << "Betreff: x" << false << 0 << 1;
    QTest::newRow("current language tested first") << "Subject: a\r\nBetreff: b" << false << 1 << 1;
    // German is tried before French, so it wins even though the French label comes first in the
    // text.
    QTest::newRow("first match in order") << "Objet: a\r\nBetreff: b" << false << 0 << 1;
    QTest::newRow("nothing matches") << "hello" << false << 3 << 3;
    QTest::newRow("plain label on a spaced page") << "Betreff: x" << true << 0 << 0;
    QTest::newRow("swedish spaced") << QString::fromUtf8("\u00C4mne\u00A0: x") << true << 0 << 7;
    // A spaced Swedish label needs the no-break space; a plain blank does not match, so lang stays
    // 2.
    QTest::newRow("swedish with a plain blank") << QString::fromUtf8("\u00C4mne : x") << true << 2 << 2;
    QTest::newRow("case counts") << "SUBJECT: x" << false << 4 << 4;
}

void TestHeaderLabels::detectLanguage()
{
    QFETCH(QString, text);
    QFETCH(bool, spaced);
    QFETCH(int, lang);
    QFETCH(int, detected);
    const HeaderLabelTables &t = ::tables();
    QCOMPARE(DetectLanguage(text, spaced ? t.label_subject_spaced : t.label_subject, lang, kNumLang), detected);
}

void TestHeaderLabels::yahoo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lang");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("fields"); // from, to, subject, date
    QTest::addColumn<int>("detected");

    // The sender ends at the " | " bar. The tab in the subject is removed, and each value is read
    // up to the end of its line.
    QTest::newRow("english")
        << page({"Inbox", "From: \"Ann\" <ann@x.com>  | Add to Address Book", "To: bob@x.com",
                 "Subject: Lunch\t today", "Date: Mon, 9 Dec 2002 10:22:33 -0800", "Hello"})
        << 0 << true << QStringList{"\"Ann\" <ann@x.com>", "bob@x.com", "Lunch today", "Mon, 9 Dec 2002 10:22:33 -0800"}
        << 0;
    QTest::newRow("german")
        << page({"Von: Anna <a@x.de> | Adresse", "An: b@x.de", "Betreff: Essen", "Datum: Mo, 9. Dez 2002 10:22"})
        << 0 << true << QStringList{"Anna <a@x.de>", "b@x.de", "Essen", "Mo, 9. Dez 2002 10:22"} << 1;
    QTest::newRow("french")
        << page({QString::fromUtf8("De: Anne <a@x.fr> | Ajouter"), QString::fromUtf8("\u00C0: b@x.fr"),
                 "Objet: Salut", "Date: lun, 9 dec 2002"})
        << 0 << true << QStringList{"Anne <a@x.fr>", "b@x.fr", "Salut", "lun, 9 dec 2002"} << 2;
    QTest::newRow("swedish")
        << page({QString::fromUtf8("Fr\u00E5n: Sven <s@x.se> | L\u00E4gg till"), "Till: b@x.se",
                 QString::fromUtf8("\u00C4mne: Hej"), "Datum: 9 dec 2002"})
        << 0 << true << QStringList{"Sven <s@x.se>", "b@x.se", "Hej", "9 dec 2002"} << 7;
    // Without the bar, only the subject is read, and from, to and date all come back empty.
    QTest::newRow("no bar after the sender")
        << page({"From: Ann", "Subject: Lunch"}) << 0 << true << QStringList{"", "", "Lunch", ""} << 0;
    // A " via ..." tail is cut off the recipient.
    QTest::newRow("recipient via")
        << page({"From: a | x", "To: bob@x.com via list.example", "Subject: s"}) << 0 << true
        << QStringList{"a", "bob@x.com", "s", ""} << 0;
    // In this layout a Reply-To line ahead of the To line supplies the to field.
    QTest::newRow("Reply-To before the To line")
        << page({"From: a | x", "Reply-To: r@x.com", "To: bob@x.com", "Subject: s"}) << 0 << true
        << QStringList{"a", "r@x.com", "s", ""} << 0;
    // No-break spaces around a value are kept and not trimmed.
    QTest::newRow("no-break space stays")
        << page({"From: a | x", QString::fromUtf8("Subject: \u00A0s\u00A0")}) << 0 << true
        << QStringList{"a", "", QString::fromUtf8("\u00A0s\u00A0"), ""} << 0;
    // A page with neither label gives no message at all.
    QTest::newRow("neither From nor Subject")
        << page({"To: bob", "Date: today"}) << 0 << false << QStringList{} << 0;
}

void TestHeaderLabels::yahoo()
{
    QFETCH(QString, text);
    QFETCH(int, lang);
    QFETCH(bool, read);
    QFETCH(QStringList, fields);
    QFETCH(int, detected);
    // A read with a body element takes the body from it verbatim.
    const auto m = ReadDisplayedMessage("yahoo", text, body(QString("<div>b</div>")), ::tables(), &lang, kNumLang);
    QCOMPARE(lang, detected);
    QCOMPARE(m.has_value(), read);
    if (!m)
        return;
    QCOMPARE(QStringList({m->from, m->to, m->subject, m->date}), fields);
    QCOMPARE(m->body, "<div>b</div>");
}

void TestHeaderLabels::yahooFallbackBody()
{
    int lang = 0;
    // Without the message element the body runs from the CR ending the Subject line.
    const QString text = page({"From: a | x", "Subject: s", "Date: d", "Hello", "", "", "", "", "World"});
    auto m = ReadDisplayedMessage("yahoo", text, body(std::nullopt), ::tables(), &lang, kNumLang);
    QVERIFY(m);
    // Runs of blank lines shrink to two line breaks, and each remaining CR LF gets "<br>" in front
    // of it, with "<p>" put at the start.
    QCOMPARE(m->body, "<p><br>\r\nDate: d<br>\r\nHello<br>\r\n<br>\r\nWorld<br>\r\n");

    // Without a Subject line, from the end of the last line cut before it.
    const QString noSubject = page({"From: a | rest", "body"});
    m = ReadDisplayedMessage("yahoo", noSubject, body(std::nullopt), ::tables(), &lang, kNumLang);
    QVERIFY(m);
    QCOMPARE(m->body, "<p>| rest<br>\r\nbody<br>\r\n");

    // Markup in the page text keeps the fallback body as it is.
    const QString markup = page({"From: a | x", "Subject: s", "see </b> here"});
    m = ReadDisplayedMessage("yahoo", markup, body(std::nullopt), ::tables(), &lang, kNumLang);
    QVERIFY(m);
    // Here the body again starts at the CR ending the Subject line, but since it contains markup
    // its line ends are not turned into "<br>".
    QCOMPARE(m->body, "<p>\r\nsee </b> here\r\n");
}

void TestHeaderLabels::hotmail_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("fields"); // from, to, subject, date
    QTest::addColumn<int>("detected");

    // In this layout the labels carry " :". The Reply-To line is skipped and the to field comes
    // from the To line. A short date value such as "d" in the later rows comes back empty.
    QTest::newRow("english with a reply line")
        << page({"From : Ann <ann@x.com>", "Reply-To : r@x.com", "To : bob@x.com", "Subject : Lunch",
                 "Date : Mon, 9 Dec 2002 10:22:33 -0800", "Hello"})
        << true << QStringList{"Ann <ann@x.com>", "bob@x.com", "Lunch", "Mon, 9 Dec 2002 10:22:33 -0800"} << 0;
    QTest::newRow("german")
        << page({"Von : Anna <a@x.de>", "An : b@x.de", "Betreff : Essen", "Datum : Mo, 9. Dez 2002"})
        << true << QStringList{"Anna <a@x.de>", "b@x.de", "Essen", "Mo, 9. Dez 2002"} << 1;
    QTest::newRow("french")
        << page({"De : Anne <a@x.fr>", "A : b@x.fr", "Objet : Salut", "Date : lun, 9 dec 2002"})
        << true << QStringList{"Anne <a@x.fr>", "b@x.fr", "Salut", "lun, 9 dec 2002"} << 2;
    QTest::newRow("swedish")
        << page({QString::fromUtf8("Fr\u00E5n : Sven <s@x.se>"), "Till : b@x.se",
                 QString::fromUtf8("\u00C4mne\u00A0: Hej"), "Datum : 9 dec 2002"})
        << true << QStringList{"Sven <s@x.se>", "b@x.se", "Hej", "9 dec 2002"} << 7;
    QTest::newRow("sender right behind the label loses a character")
        << page({"From :Ann", "To : b", "Subject : s", "Date : d"}) << true
        << QStringList{"nn", "b", "s", ""} << 0;
    QTest::newRow("date ends at a CR ten characters on")
        << QString("From : a\r\nTo : b\r\nSubject : s\r\nDate :\r\n\r\n12345\r\nrest") << true
        << QStringList{"a", "b", "s", "12345"} << 0;
    // The word "Subject" is removed from the to and subject values.
    QTest::newRow("Subject word removed")
        << page({"From : a", "To : Subject b", "Subject : Subject s", "Date : d"}) << true
        << QStringList{"a", "b", "s", ""} << 0;
    QTest::newRow("neither From nor Subject") << page({"To : b", "Date : d"}) << false << QStringList{} << 0;
}

void TestHeaderLabels::hotmail()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(QStringList, fields);
    QFETCH(int, detected);
    int lang = 0;
    const auto m = ReadDisplayedMessage("hotmail", text, body(QString("<p>b</p>")), ::tables(), &lang, kNumLang);
    QCOMPARE(lang, detected);
    QCOMPARE(m.has_value(), read);
    if (!m)
        return;
    QCOMPARE(QStringList({m->from, m->to, m->subject, m->date}), fields);
    QCOMPARE(m->body, "<p>b</p>");

    // Without an rmsg element the message is read with an empty body.
    lang = 0;
    // Unlike the yahoo layout, a missing body element gives an empty body here, with no fallback
    // from the page text.
    const auto empty = ReadDisplayedMessage("hotmail", text, body(std::nullopt), ::tables(), &lang, kNumLang);
    QVERIFY(empty);
    QCOMPARE(empty->body, "");
}

void TestHeaderLabels::hotmailLabelsTouching()
{
    // An end label right behind its label leaves no room for a value.
    int lang = 0;
    const QString text = page({"From :To : b", "Subject : s", "Date : d"});
    // Even with a Subject line present, a sender with no room for a value makes the whole read
    // fail.
    QVERIFY(!ReadDisplayedMessage("hotmail", text, body(std::nullopt), ::tables(), &lang, kNumLang));
    // One character between them is an empty value.
    const QString one = page({"From : To : b", "Subject : s", "Date : d"});
    const auto m = ReadDisplayedMessage("hotmail", one, body(std::nullopt), ::tables(), &lang, kNumLang);
    QVERIFY(m);
    QCOMPARE(m->from, "");
    QCOMPARE(m->subject, "s");
}

void TestHeaderLabels::failureStillDetectsLanguage()
{
    int lang = 0;
    // The read fails, yet the German label has already moved lang to 1.
    QVERIFY(!ReadDisplayedMessage("yahoo", "Betreff:", body(std::nullopt), ::tables(), &lang, kNumLang));
    QCOMPARE(lang, 1);
    bool asked = false;
    const auto never = [&asked]() -> std::optional<QString> {
        asked = true;
        return QString();
    };
    // Nothing matches, so lang stays 1, and the body callable is never called for a read that
    // fails.
    QVERIFY(!ReadDisplayedMessage("hotmail", "nothing", never, ::tables(), &lang, kNumLang));
    QCOMPARE(lang, 1);
    QVERIFY(!asked);
}

void TestHeaderLabels::tidyBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("tidy");
    const QString crlf = "\r\n";
    const QString filler38 = QString(38, u'x');

    // One CR LF gets "<br>" in front of it. Two or more in a row become exactly two such line
    // breaks, so five collapse to two.
    QTest::newRow("five blank lines") << "one" + crlf.repeated(5) + "two" << "one<br>\r\n<br>\r\ntwo";
    QTest::newRow("two line ends") << "a" + crlf.repeated(2) + "b" << "a<br>\r\n<br>\r\nb";
    QTest::newRow("one line end") << "a\r\nb" << "a<br>\r\nb";
    QTest::newRow("lone LF stays") << "a\nb" << "a\nb";
    // Markup such as "<P", "</" or "<DIV" anywhere after the first character leaves the body
    // untouched.
    QTest::newRow("markup") << "ab<P>c\r\nd" << "ab<P>c\r\nd";
    QTest::newRow("closing tag") << "ab</x>\r\n" << "ab</x>\r\n";
    QTest::newRow("div") << "ab<DIV>\r\n" << "ab<DIV>\r\n";
    QTest::newRow("markup at the very start does not count") << "<p>a\r\nb" << "<p>a<br>\r\nb";
    // The "To:" remnant and everything up to and including the '>' is cut. The '>' here is at
    // index 38, in the next case at index 39, and in the kept case at index 99.
    QTest::newRow("header remnant cut")
        << "To: bob " + filler38.left(30) + ">rest" << "rest";
    QTest::newRow("remnant at position 40") << "To:" + filler38.left(36) + ">rest" << "rest";
    QTest::newRow("remnant with > at 100 stays")
        << "To:" + QString(96, u'x') + ">rest" << "To:" + QString(96, u'x') + ">rest";
    // A "To:" starting at index 20 is not treated as a remnant.
    QTest::newRow("To label only after 20 characters")
        << QString(20, u'x') + "To: b>c" << QString(20, u'x') + "To: b>c";
}

void TestHeaderLabels::tidyBody()
{
    QFETCH(QString, body);
    QFETCH(QString, tidy);
    // The label passed in is the one the remnant cut looks for.
    QCOMPARE(TidyMessageBody(body, "To:"), tidy);
}

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestHeaderLabels)
#include "tst_headerlabels.moc"
