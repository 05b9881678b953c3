#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

// Which of a book's columns take the parts of a new entry (the sender of a
// message, an import's addresses). Headers are the book's column names as
// written (no sort mark); the last column is the spare one and takes nothing.
struct EntryColumns
{
    int first = -1; // first name
    int last = -1;  // last name
    int name = -1;  // the whole name
    int email = -1; // the address
};

// The columns of a book lined up by its open (firstCol, lastCol, emailCol as
// the open left them, -1 for none): first and last name under the columns
// lined up as such, or, failing those, under "Given Name" and "Family Name"
// (or "Surname"); the whole name, when no first or last name column was lined
// up, under the one column that names a whole name ("Name", "Full Name",
// "Display Name", else the only heading holding "name"). The address under
// emailCol when that column is an e-mail column (its heading names e-mail or
// one of its entries holds an address) and no name goes there; -1 otherwise.
[[nodiscard]] EntryColumns entryColumns(const QList<QStringList> &cells, const QStringList &header, int firstCol,
                                        int lastCol, int emailCol);

// A row of cols cells with each part under its column; a part without one is
// left out.
[[nodiscard]] QStringList entryRow(int cols, const EntryColumns &at, const QString &first, const QString &last,
                                   const QString &name, const QString &address);

} // namespace qm
