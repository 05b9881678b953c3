#include "automation/sentcopy.h"

#include "platform/codepage.h"

namespace qm {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The code point of the reference "&#" digits ";" or "&#x" hex digits ";"
// at text[i], and its length; 0 when none starts there.
char32_t characterReference(QStringView text, qsizetype i, qsizetype *length)
{
    const qsizetype n = text.size();
    if (i + 3 >= n || text[i] != u'&' || text[i + 1] != u'#')
        return 0;
    qsizetype k = i + 2;
    const bool hex = text[k] == u'x' || text[k] == u'X';
    if (hex)
        ++k;
    const qsizetype digits = k;
    char32_t code = 0;
    for (; k < n && k - digits < 8; ++k) {
        const int d = hex ? hexDigit(text[k]) : (text[k] >= u'0' && text[k] <= u'9' ? text[k].unicode() - u'0' : -1);
        if (d < 0)
            break;
        code = code * (hex ? 16 : 10) + char32_t(d);
    }
    if (k == digits || k >= n || text[k] != u';')
        return 0;
    *length = k + 1 - i;
    return code;
}

QString field(const QString &posted, const ComposePostKey &key)
{
    return DecodeOutsideCodePage(DecodePostedValue(PostedFieldValue(posted, key).value_or(QString())));
}

} // namespace

QString DecodeOutsideCodePage(const QString &text)
{
    if (!text.contains(QLatin1String("&#")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 0;
        const char32_t code = text.at(i) == u'&' ? characterReference(text, i, &length) : 0;
        // Only what the form's code page cannot carry is sent so; anything
        // else is text the user typed as it stands.
        const bool outside = code > 0xFF && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)
                             && (code > 0xFFFF || ansiCode(QChar(char16_t(code))) == '?');
        if (!outside) {
            out += text.at(i);
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i += length - 1;
    }
    return out;
}

int PercentEscapeByte(QStringView text, qsizetype i)
{
    if (i + 2 >= text.size() || text.at(i) != u'%')
        return -1;
    const int high = hexDigit(text.at(i + 1));
    const int low = hexDigit(text.at(i + 2));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::optional<QString> PostedFieldValue(const QString &posted, const ComposePostKey &key)
{
    for (const char *k : {key.first, key.second}) {
        const QLatin1String name(k);
        const qsizetype at = posted.indexOf(name);
        if (at < 0)
            continue;
        const qsizetype start = at + name.size();
        const qsizetype end = posted.indexOf(u'&', start);
        return posted.mid(start, end < 0 ? -1 : end - start);
    }
    return std::nullopt;
}

QString DecodePostedValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const int escaped = PercentEscapeByte(value, i);
        if (c == u'+') {
            out += u' ';
        } else if (escaped >= 0) {
            const char byte = char(escaped);
            out += fromAnsi(QByteArrayView(&byte, 1));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString SentBodyHtml(const QString &body)
{
    const QString lower = body.toLower();
    if (lower.contains(QLatin1String("<div")) || lower.contains(QLatin1String("<p"))
        || lower.contains(QLatin1String("</")))
        return body;
    // Typed text: its "<", ">" and "&" are text, not markup.
    QString html = body;
    html.replace(u'&', QLatin1String("&amp;"));
    html.replace(u'<', QLatin1String("&lt;"));
    html.replace(u'>', QLatin1String("&gt;"));
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>\r\n"));
    return html;
}

std::optional<SentCopy> ReadSentCopy(QByteArrayView postData)
{
    const QString posted = fromAnsi(postData);
    if (posted.isEmpty())
        return std::nullopt;
    SentCopy copy;
    copy.to = field(posted, ComposePostKeys::To);
    if (copy.to.isEmpty())
        return std::nullopt;
    copy.bcc = field(posted, ComposePostKeys::Bcc);
    copy.cc = field(posted, ComposePostKeys::Cc);
    copy.subject = field(posted, ComposePostKeys::Subject);
    copy.body = SentBodyHtml(field(posted, ComposePostKeys::Body));
    return copy;
}

} // namespace qm
