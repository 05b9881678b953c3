#include "automation/sender.h"

#include "platform/vbstr.h"

namespace qm {

namespace {

using vb::InStr;
using vb::LTrim;
using vb::Mid;
using vb::Trim;

// Double quotes, TAB, CR and LF removed, blanks trimmed before and after.
QString cleanNamePart(const QString &s)
{
    QString out = Trim(s);
    out.remove(u'"');
    out.remove(u'\t');
    out.remove(u'\r');
    out.remove(u'\n');
    return Trim(out);
}

} // namespace

std::optional<QString> SenderLine(const QString &service, const QString &pageText, const HeaderLabelTables &t,
                                  int lang)
{
    const bool yahoo = service == u"yahoo";
    const QString &from = yahoo ? t.label_from.at(lang) : t.label_from_spaced.at(lang);
    const int p = InStr(1, pageText, from);
    if (p == 0)
        return std::nullopt;
    const int q = InStr(p, pageText, yahoo ? QStringLiteral("|") : t.label_to_spaced.at(lang));
    if (q == 0)
        return std::nullopt;
    const int start = p + int(from.size());
    QString line = Mid(pageText, start, q - start);
    if (!yahoo) {
        // The To label found may be the end of "Reply-To :" on the next line.
        static const QString reply = QStringLiteral("Reply-");
        if (line.endsWith(reply))
            line.chop(reply.size());
    }
    return line;
}

std::optional<SenderEntry> SplitSenderLine(const QString &line)
{
    SenderEntry e;
    QString name;
    const int k = InStr(1, line, QStringLiteral("<"));
    if (k > 0) {
        const int m = InStr(k, line, QStringLiteral(">"));
        if (m > 0) {
            e.address = Mid(line, k + 1, m - k - 1);
            for (QChar &c : e.address)
                if (c == u'\t' || c == u'\r' || c == u'\n')
                    c = u' ';
            name = line.left(k - 1);
        } else {
            name = line;
        }
    } else {
        e.address = cleanNamePart(line);
    }

    name = Trim(name);
    if (!name.isEmpty()) {
        name = cleanNamePart(name);
        e.name = name.split(u' ', Qt::SkipEmptyParts).join(u' ');
        const int blank = InStr(1, name, QStringLiteral(" "));
        if (blank == 0) {
            e.first = name;
        } else {
            e.first = name.left(blank - 1);
            const QString rest = LTrim(Mid(name, blank + 1));
            const int second = InStr(1, rest, QStringLiteral(" "));
            e.last = second == 0 ? rest : LTrim(Mid(rest, second + 1));
        }
    }
    if (name.isEmpty() && e.address.isEmpty())
        return std::nullopt;
    return e;
}

std::optional<SenderEntry> FindMessageSender(const QString &service, const QString &pageText,
                                             const HeaderLabelTables &t, int *lang, int numLang)
{
    if (*lang < 0 || *lang >= t.label_subject.size())
        *lang = 0;
    const bool yahoo = service == u"yahoo";
    *lang = DetectLanguage(pageText, yahoo ? t.label_subject : t.label_subject_spaced, *lang, numLang);
    const std::optional<QString> line = SenderLine(service, pageText, t, *lang);
    if (!line)
        return std::nullopt;
    return SplitSenderLine(*line);
}

} // namespace qm
