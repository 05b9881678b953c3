#include "automation/composetext.h"

#include "platform/vbstr.h"

namespace qm {

namespace {
constexpr QChar kNoBreakSpace(0x00A0);
constexpr int kWrapColumn = 43;
} // namespace

QString RemoveLabel(const QString &text)
{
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

MailtoParts SplitMailto(const QString &mailtoText)
{
    MailtoParts parts;
    const int p = vb::InStr(mailtoText, QStringLiteral("?"));
    if (p == 0) {
        parts.to = mailtoText;
        return parts;
    }
    parts.to = vb::Left(mailtoText, p - 1);
    const int q = vb::InStr(p, mailtoText, QStringLiteral("ect="));
    if (q > 0)
        parts.subject = vb::Mid(mailtoText, q + 4);
    return parts;
}

QString Rewrap(const QString &text)
{
    QString out = text;
    int counter = 1;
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
    const int lt = vb::InStr(to, QStringLiteral("<"));
    return lt > 0 ? vb::Mid(to, lt) : to;
}

ComposeInputs SavedMessageInputs(int which, const QString &replyto, const QString &to,
                                 const QString &subject, const QString &body)
{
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
