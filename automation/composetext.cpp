/*
 * Works out the texts a compose-form fill writes: labels stripped from saved-message header lines,
 * prefixed subjects, the address, subject and body fields of a mailto link, and re-wrapped, quoted
 * bodies. The ComposeFillMode constants pick the case in SubjectWithPrefix, BodyFieldText,
 * QuoteBody and SavedMessageInputs, while the Yahoo! Mail and Hotmail helpers adapt a finished
 * body or To list to one service's form. None of the functions keeps state between calls.
 */
#include "automation/composetext.h"

#include "automation/sentcopy.h"
#include "platform/codepage.h"
#include "platform/vbstr.h"

#include <QByteArray>
#include <QList>

namespace qm {

namespace {
constexpr QChar kNoBreakSpace(0x00A0);
constexpr int kWrapColumn = 43;
} // namespace

QString RemoveLabel(const QString &text)
{
    // vb::InStr is 1-based and gives 0 when not found, so vb::Mid from colon + 1 starts just after
    // the colon: for "To:  bob" colon is 3, the rest is "  bob" and "bob" is returned. Tabs after
    // the colon are kept.
    const int colon = vb::InStr(text, QStringLiteral(":"));
    if (colon == 0)
        return text;
    QString rest = vb::Mid(text, colon + 1);
    qsizetype i = 0;
    while (i < rest.size() && (rest.at(i) == u' ' || rest.at(i) == kNoBreakSpace))
        ++i;
    return rest.mid(i);
}

QString SubjectWithPrefix(int which, const QString &subject)
{
    switch (which) {
    case ComposeFillMode::ReplyWithText:
    case ComposeFillMode::ReplyBlank:
        return QStringLiteral("RE: ") + subject;
    case ComposeFillMode::Forward:
        return QStringLiteral("FWD: ") + subject;
    default:
        return subject;
    }
}

namespace {

// Escaped bytes are gathered into one run before decoding, so a character whose UTF-8 form spans
// several escapes, such as "%C3%A9", is decoded as a whole; clearing the run lets the next run
// start empty.
void appendEscapedRun(QString &out, QByteArray &run)
{
    if (run.isEmpty())
        return;
    out += isValidUtf8(run) ? QString::fromUtf8(run) : fromAnsi(run);
    run.clear();
}

void appendAddresses(QString &list, const QString &addresses)
{
    if (addresses.isEmpty())
        return;
    if (!list.isEmpty())
        list += u',';
    list += addresses;
}

} // namespace

QString DecodeMailtoPart(QStringView part)
{
    QString out;
    out.reserve(part.size());
    QByteArray run;
    for (qsizetype i = 0; i < part.size(); ++i) {
        // A non-negative result is the escape's byte, and skipping two more positions plus the
        // loop's step moves past the whole escape. Any other character first flushes the pending
        // run so the output keeps the input's order.
        const int escaped = PercentEscapeByte(part, i);
        if (escaped >= 0) {
            run += char(escaped);
            i += 2;
            continue;
        }
        appendEscapedRun(out, run);
        out += part.at(i);
    }
    appendEscapedRun(out, run);
    return out;
}

MailtoParts ReadMailto(const QString &mailtoText)
{
    MailtoParts parts;
    // An unescaped "#" starts the link's fragment, which is no field.
    const qsizetype fragment = mailtoText.indexOf(u'#');
    const QStringView text = QStringView(mailtoText).first(fragment < 0 ? mailtoText.size() : fragment);
    const qsizetype query = text.indexOf(u'?');
    appendAddresses(parts.to, DecodeMailtoPart(text.first(query < 0 ? text.size() : query)));
    if (query < 0)
        return parts;
    bool haveSubject = false;
    bool haveBody = false;
    const QStringView fields = text.sliced(query + 1);
    // Fields are split before they are decoded, so an escaped "&" or "=" inside a value stays part
    // of that value.
    for (const QStringView field : fields.split(u'&')) {
        const qsizetype eq = field.indexOf(u'=');
        // A field without "=", such as the empty one between "&&", is skipped. For
        // "a@x?cc=b@y&CC=c@z" both cc fields match once lower-cased, giving cc "b@y,c@z".
        if (eq < 0)
            continue;
        const QString name = DecodeMailtoPart(field.left(eq)).toLower();
        const QString value = DecodeMailtoPart(field.mid(eq + 1));
        if (name == QLatin1String("to")) {
            appendAddresses(parts.to, value);
        } else if (name == QLatin1String("cc")) {
            appendAddresses(parts.cc, value);
        } else if (name == QLatin1String("bcc")) {
            appendAddresses(parts.bcc, value);
        } else if (name == QLatin1String("subject") && !haveSubject) {
            parts.subject = value;
            haveSubject = true;
        } else if (name == QLatin1String("body") && !haveBody) {
            parts.body = value;
            haveBody = true;
        }
    }
    return parts;
}

QString Rewrap(const QString &text)
{
    QString out = text;
    int counter = 1;
    // The counter is bumped after every character, also right after an LF or a new break has reset
    // it to 1, and only a space past kWrapColumn is replaced, so long words stay whole.
    for (QChar &c : out) {
        if (c == u'\n') {
            counter = 1;
        } else if (c == u' ' && counter > kWrapColumn) {
            c = u'\n';
            counter = 1;
        }
        ++counter;
    }
    return out;
}

QString QuoteBody(int which, const QString &body)
{
    QString out = Rewrap(QStringLiteral("\n\n") + body);
    // Runs after re-wrapping, so the breaks Rewrap inserted and the two leading LFs get ">" too; a
    // CR before an LF stays in front of it.
    if (which != ComposeFillMode::SendAgain)
        out.replace(u'\n', QStringLiteral("\n>"));
    return out;
}

QString BodyFieldText(int which, const QString &body)
{
    switch (which) {
    case ComposeFillMode::ReplyWithText:
    case ComposeFillMode::Forward:
    case ComposeFillMode::SendAgain:
        return QuoteBody(which, body);
    case ComposeFillMode::FromMailto:
        return body;
    default:
        return {};
    }
}

QString TemplateOverBody(const QString &templateBody, const QString &oldBody)
{
    return templateBody + QStringLiteral("\r\n\r\n") + oldBody;
}

QString YahooMessageAreaHtml(const QString &bodyText)
{
    QString out;
    out.reserve(bodyText.size() + bodyText.size() / 8);
    for (const QChar c : bodyText) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("<BR>&gt;");
        else
            out += c;
    }
    return out;
}

QString YahooMessageAreaText(const QString &bodyText)
{
    return vb::Replace(bodyText, QStringLiteral(">"), QStringLiteral("<BR>&gt;"));
}

QString HotmailTo(const QString &to)
{
    QString out;
    out.reserve(to.size());
    qsizetype start = 0;
    qsizetype lt = -1;
    bool quoted = false;
    // The loop runs one past the end so the last address is written like the others. For "\"Doe,
    // J\" <j@x>, k@y" the quoted comma is passed over and the result is "<j@x>, k@y"; an address
    // without "<" keeps its leading blank.
    for (qsizetype i = 0; i <= to.size(); ++i) {
        if (i == to.size() || (to.at(i) == u',' && !quoted)) {
            const qsizetype from = lt >= 0 ? lt : start;
            out += QStringView(to).sliced(from, i - from);
            if (i < to.size())
                out += u',';
            start = i + 1;
            lt = -1;
        } else if (quoted && to.at(i) == u'\\' && i + 1 < to.size()) {
            ++i; // an escaped character inside a quoted name
        } else if (to.at(i) == u'"') {
            quoted = !quoted;
        } else if (to.at(i) == u'<' && lt < 0) {
            lt = i;
        }
    }
    return out;
}

ComposeInputs SavedMessageInputs(int which, const QString &replyto, const QString &to,
                                 const QString &subject, const QString &body)
{
    // Only the replies and send again fill To; a forward and every other mode leave it empty. The
    // label goes before the prefix is added, so "Subject: Hello" gives "RE: Hello" for a reply.
    ComposeInputs in;
    if (which == ComposeFillMode::ReplyWithText || which == ComposeFillMode::ReplyBlank)
        in.to = RemoveLabel(replyto);
    else if (which == ComposeFillMode::SendAgain)
        in.to = RemoveLabel(to);
    in.subject = SubjectWithPrefix(which, RemoveLabel(subject));
    in.body = body;
    return in;
}

} // namespace qm
