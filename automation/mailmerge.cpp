/*
 * Gives the mail merge its field substitution, the grid rows a pass covers and the texts of its
 * counter and log. The names from MergeColumnNames and the cells given to ReplaceMergeFields are
 * matched by the same column index.
 */
#include "automation/mailmerge.h"

#include <algorithm>

namespace qm {

QStringList MergeColumnNames(const QStringList &header, int lastSortCol, const QString &lastSortHeader)
{
    QStringList names = header;
    if (lastSortCol >= 0 && lastSortCol < names.size())
        names[lastSortCol] = lastSortHeader;
    return names;
}

QString ReplaceMergeFields(const QString &text, const QStringList &columnNames, const QStringList &rowCells)
{
    static const QString open = QStringLiteral("<<");
    static const QString close = QStringLiteral(">>");

    QStringList lowered;
    lowered.reserve(columnNames.size());
    for (const QString &name : columnNames)
        lowered.append(name.toLower());

    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // q is searched again only once the scan has passed it, so a text with many "<<" and one ">>"
    // is not scanned for ">>" over and over.
    qsizetype q = -1; // the first ">>" at or after the current "<<"
    while (from < text.size()) {
        const qsizetype p = text.indexOf(open, from);
        if (p < 0)
            break;
        if (q < p)
            q = text.indexOf(close, p);
        if (q < 0)
            break; // no field can close any more
        out += QStringView(text).mid(from, p - from);
        const QString name = text.mid(p + 2, q - p - 2).toLower();
        const auto match = std::find(lowered.cbegin(), lowered.cend(), name);
        if (match != lowered.cend()) {
            // value() gives an empty string when the row has fewer cells than the matched column's
            // index.
            out += rowCells.value(int(match - lowered.cbegin()));
            from = q + 2;
        } else {
            // Only the first "<" is kept and the scan resumes one character on, so in "<<<name>>"
            // the inner "<<name>>" is tried next.
            out += text.at(p);
            from = p + 1;
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

MergeRowRange MergeRows(bool selectedOnly, int row, int rowSel, int rows, bool oneRow)
{
    MergeRowRange range;
    if (selectedOnly) {
        range.first = std::min(row, rowSel);
        range.last = std::max(row, rowSel);
    } else {
        range.first = 1;
        // With rows of 1 or less, last is below first and the range holds no row.
        range.last = rows - 1;
    }
    if (oneRow)
        range.last = range.first;
    return range;
}

QString SentCountText(int count)
{
    // A count of 3 gives "Emails Sent:  3" with two blanks; -2 gives "Emails Sent: -2".
    return QStringLiteral("Emails Sent: ") + (count >= 0 ? QStringLiteral(" ") : QString())
           + QString::number(count);
}

QString SentCountIdleText()
{
    return QStringLiteral("Emails Sent: 0");
}

QString AppendLogLine(const QString &log, const QString &line)
{
    return log.isEmpty() ? line : log + QStringLiteral("\r\n") + line;
}

QString FailedLogLine(const QString &address)
{
    return address + QStringLiteral(" (failed, not sent)");
}

} // namespace qm
