#pragma once

#include <QString>
#include <QStringList>

// Text and row rules of the mail merge: merge fields, the range of address
// rows a pass works on, and the texts the merge window shows.
namespace qm {

// The names merge fields are matched against, one per grid column: the header
// row as it stands, except that the sorted column (lastSortCol, -1 for none)
// is named by lastSortHeader, its name without the sort mark.
[[nodiscard]] QStringList MergeColumnNames(const QStringList &header, int lastSortCol,
                                           const QString &lastSortHeader);

// Replaces every merge field, a name between "<<" and ">>", whose name equals
// a column name ignoring letter case (the first such column wins) by the
// row's cell of that column. A field naming no column, and a "<<" without a
// later ">>", stay as they are; a field name may itself hold "<<", in which
// case the scan goes on from the next character. The text is scanned once
// from left to right: what a replacement inserted is never scanned again.
[[nodiscard]] QString ReplaceMergeFields(const QString &text, const QStringList &columnNames,
                                         const QStringList &rowCells);

// First and last grid row of a pass (data rows are 1 to rows - 1).
struct MergeRowRange {
    int first = 1;
    int last = 0;
};

// selectedOnly: the rows between the current row and the selection end, in
// either order; otherwise every data row. oneRow (a test or undo pass): the
// first row of that range alone.
[[nodiscard]] MergeRowRange MergeRows(bool selectedOnly, int row, int rowSel, int rows, bool oneRow);

// "Emails Sent: " followed by the count with its sign position: a blank for
// a count of 0 or more, "-" below.
[[nodiscard]] QString SentCountText(int count);

// The label as the window opens: "Emails Sent: 0".
[[nodiscard]] QString SentCountIdleText();

// The log after one more line: the line alone when the log is empty, else
// the log, CR LF and the line.
[[nodiscard]] QString AppendLogLine(const QString &log, const QString &line);

// The log line of a row whose message was not taken by the service.
[[nodiscard]] QString FailedLogLine(const QString &address);

} // namespace qm
