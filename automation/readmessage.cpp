/*
 * Cuts the headers of a displayed message out of the page text and takes its body from the page's
 * message element. ReadDisplayedMessage drives the work: it fixes the language with
 * DetectLanguage, cuts the headers with CutYahooHeaders or CutHotmailHeaders, asks the messageHtml
 * callback for the body and passes that through TidyMessageBody. Positions follow vb::InStr and
 * vb::Mid.
 */
#include "automation/readmessage.h"

#include "automation/sitepages.h"
#include "platform/htmldom.h"
#include "platform/vbstr.h"

#include <algorithm>

namespace qm {

namespace {

using vb::InStr;
using vb::Mid;
using vb::Trim;

int len(const QString &s)
{
    return int(s.size());
}

const QString kCR = QStringLiteral("\r");
const QString kCRLF = QStringLiteral("\r\n");

} // namespace

QString CleanHeaderValue(const QString &raw)
{
    QString s = raw;
    s.remove(u'\t');
    s.remove(u'\r');
    s.remove(u'\n');
    return Trim(s);
}

YahooHeaders CutYahooHeaders(const QString &pageText, const HeaderLabelTables &t, int lang)
{
    YahooHeaders h;
    // Each line is searched from the page's start and its end marker from the label's own
    // position. For "From: Ann |" at position 1, q is 11 and the value is Mid(6, 5), " Ann ",
    // cleaned to "Ann".
    const auto cut = [&](const QString &label, const QString &end, bool movesFallback, QString *value) {
        const int p = InStr(1, pageText, label);
        if (p == 0)
            return;
        const int q = InStr(p, pageText, end);
        if (q == 0)
            return;
        if (value)
            *value = CleanHeaderValue(Mid(pageText, p + len(label), q - p - len(label)));
        // fallback follows the calls in order, not the largest position, so the Subject end wins
        // whenever Subject is found; the Reply-To cut only moves fallback, and Date never does.
        if (movesFallback)
            h.fallback = q;
    };
    cut(t.label_from.at(lang), QStringLiteral("|"), true, &h.from);
    cut(t.label_to.at(lang), kCR, true, &h.to);
    cut(t.label_reply.at(lang), kCR, true, nullptr);
    cut(t.label_subject.at(lang), kCR, true, &h.subject);
    cut(t.label_date.at(lang), kCR, false, &h.date);
    const qsizetype via = h.to.indexOf(QLatin1String(" via"));
    if (via >= 0)
        h.to.truncate(via);
    return h;
}

QString YahooFallbackBody(const QString &pageText, int fallback)
{
    // A fallback of 0 starts at the first character; otherwise the text starts at the end marker
    // itself.
    return QStringLiteral("<p>") + Mid(pageText, std::max(fallback, 1));
}

std::optional<HotmailHeaders> CutHotmailHeaders(const QString &pageText, const HeaderLabelTables &t, int lang)
{
    HotmailHeaders h;
    bool negative = false;
    // The value runs from the character after the one behind the label to
    // the end position; nullopt when that would be shorter than nothing.
    const auto raw = [&](int p, const QString &label, int q) {
        // One character after the label is skipped: for p 10, a four-character label and q 20, n
        // is 5 and the value starts at 15. A negative n fails the whole reading, though the other
        // lines are still cut.
        const int n = q - p - 1 - len(label);
        if (n < 0) {
            negative = true;
            return QString();
        }
        return Trim(Mid(pageText, p + 1 + len(label), n));
    };

    const QString &fromLabel = t.label_from_spaced.at(lang);
    const QString &replyLabel = t.label_reply_spaced.at(lang);
    const QString &toLabel = t.label_to_spaced.at(lang);
    const QString &subjectLabel = t.label_subject_spaced.at(lang);
    const QString &dateLabel = t.label_date_spaced.at(lang);

    int p = InStr(1, pageText, fromLabel);
    if (p > 0) {
        if (const int q = InStr(p, pageText, toLabel); q > 0)
            h.from = CleanHeaderValue(raw(p, fromLabel, q).remove(QLatin1String("Reply-")));
    }
    // Each search starts after the previous line's label when that was found, else at the page's
    // start again.
    int s = p > 0 ? p + 1 : 1;

    p = InStr(s, pageText, replyLabel);
    s = p > 0 ? p + len(replyLabel) + 1 : 1;

    p = InStr(s, pageText, toLabel);
    if (p > 0) {
        if (const int q = InStr(p, pageText, subjectLabel); q > 0)
            h.to = CleanHeaderValue(raw(p, toLabel, q).remove(QLatin1String("Subject")));
    }
    s = p > 0 ? p + 1 : 1;

    p = InStr(s, pageText, subjectLabel);
    if (p > 0) {
        if (const int q = InStr(p, pageText, dateLabel); q > 0)
            h.subject = CleanHeaderValue(raw(p, subjectLabel, q).remove(QLatin1String("Subject")));
    }
    s = p > 0 ? p + 1 : 1;

    p = InStr(s, pageText, dateLabel);
    if (p > 0) {
        // The CR ending the date is looked for from ten characters past the label's start.
        if (const int q = InStr(p + 10, pageText, kCR); q > 0)
            h.date = CleanHeaderValue(raw(p, dateLabel, q));
    }
    if (negative)
        return std::nullopt;
    return h;
}

QString TidyMessageBody(const QString &body, const QString &toLabel)
{
    QString b = body;
    // The remnant is dropped only when the To label lies in the first 20 characters and a ">"
    // found from position 5 on lies before position 100.
    if (InStr(1, b.left(20), toLabel) > 0) {
        const int gt = InStr(5, b, QStringLiteral(">"));
        if (gt > 0 && gt < 100)
            b = Mid(b, gt + 1);
    }
    QString lower = b;
    // Each character is mapped alone, so lower keeps b's length and positions.
    for (QChar &c : lower)
        c = c.toLower();
    if (InStr(3, lower, QStringLiteral("<p>")) == 0 && InStr(3, lower, QStringLiteral("</")) == 0
        && InStr(3, lower, QStringLiteral("<div")) == 0) {
        // QString::replace resumes after each replacement, so five CRLFs become three in the first
        // step and two in the second, after which each CRLF gets "<br>" in front.
        b.replace(kCRLF.repeated(4), kCRLF.repeated(2));
        b.replace(kCRLF.repeated(3), kCRLF.repeated(2));
        b.replace(kCRLF, QStringLiteral("<br>") + kCRLF);
    }
    return b;
}

std::optional<DisplayedMessage> ReadDisplayedMessage(const QString &service, const QString &pageText,
                                                     const std::function<std::optional<QString>()> &messageHtml,
                                                     const HeaderLabelTables &t, int *lang, int numLang)
{
    DisplayedMessage m;
    // lang is brought into range before it indexes any list.
    if (*lang < 0 || *lang >= t.label_subject.size())
        *lang = 0;
    if (service == u"yahoo") {
        *lang = DetectLanguage(pageText, t.label_subject, *lang, numLang);
        const YahooHeaders h = CutYahooHeaders(pageText, t, *lang);
        if (h.from.isEmpty() && h.subject.isEmpty())
            return std::nullopt;
        m = {h.from, h.to, h.subject, h.date, QString()};
        const std::optional<QString> html = messageHtml ? messageHtml() : std::nullopt;
        m.body = html ? *html : YahooFallbackBody(pageText, h.fallback);
    } else {
        *lang = DetectLanguage(pageText, t.label_subject_spaced, *lang, numLang);
        const std::optional<HotmailHeaders> h = CutHotmailHeaders(pageText, t, *lang);
        if (!h || (h->from.isEmpty() && h->subject.isEmpty()))
            return std::nullopt;
        m = {h->from, h->to, h->subject, h->date, QString()};
        // Without a callback, or when it finds nothing, the Hotmail body is empty, where Yahoo!
        // Mail falls back to the page text.
        if (messageHtml)
            m.body = messageHtml().value_or(QString());
    }
    // Both services tidy with the plain To label, not the spaced one.
    m.body = TidyMessageBody(m.body, t.label_to.at(*lang));
    return m;
}

std::optional<QString> ReadMessageHtml(const HtmlDocument &doc, bool yahoo)
{
    if (yahoo) {
        try {
            return doc.All(kYahooMessageId).innerHTML();
        } catch (const DomError &) {
            return std::nullopt;
        }
    }
    // Each element of class "rmsg" replaces the body, so the last one wins.
    const QList<HtmlElementRead> all = doc.All().read({QStringLiteral("className")});
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->text(0) == kHotmailMessageClass)
            return it->element().innerHTML();
    }
    return std::nullopt;
}

} // namespace qm
