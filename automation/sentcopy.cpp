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

QString field(const QString &posted, const ComposePostKey &key)
{
    return DecodePostedValue(PostedFieldValue(posted, key).value_or(QString()));
}

} // namespace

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
