/*
 * Builds an import preview from another book file and turns its entry rows into rows for the open
 * book. loadImportPreview reads the file with the Import line-up, widens it to the book's column
 * count, then moves its address column under the book's, and only then fills the preview grid.
 * importedRows later cuts those rows to the book's width for appendGridRows.
 */
#include "stores/addressimport.h"

#include "platform/flexgrid.h"
#include "stores/addressbook.h"

#include <algorithm>

namespace qm {

QString importPositionText(int pos)
{
    return u' ' + QString::number(pos + 1);
}

QString importTargetHeader(int pos, const QString &name)
{
    return importPositionText(pos) + u'-' + name;
}

void padPreviewColumns(AddressBookData *preview, int bookCols)
{
    // The new empty cells go before the spare column, which stays last: a 3-column preview for a
    // 5-column book gets two cells at position 2 and its spare moves to 4.
    const int add = bookCols - preview->cols;
    if (add <= 0)
        return;
    const qsizetype at = preview->cols - 1;
    for (QStringList &row : preview->cells)
        row.insert(at, add, QString());
    preview->widths.insert(at, add, kWidthUnset);
    preview->cols = bookCols;
}

void lineUpImportedAddresses(AddressBookData *preview, int bookEmailCol)
{
    const int from = preview->emailCol;
    // Padding runs first, so any book column short of the book's spare is also short of the
    // preview's.
    if (from < 0 || bookEmailCol < 0 || bookEmailCol >= preview->cols - 1 || from == bookEmailCol)
        return;
    moveColumn(preview->cells, from, bookEmailCol);
    preview->widths.move(from, bookEmailCol);
    for (int *pos : {&preview->firstCol, &preview->lastCol})
        if (*pos >= 0)
            *pos = positionAfterMove(*pos, from, bookEmailCol);
    preview->emailCol = bookEmailCol;
}

bool loadImportPreview(FlexGrid *preview, const QString &path, int *entries, int bookCols, int bookEmailCol)
{
    *entries = 0;
    resetGridForBook(preview);
    AddressBookData data;
    if (!readAddressBook(path, &data, LineUp::Import))
        return false;
    padPreviewColumns(&data, bookCols);
    lineUpImportedAddresses(&data, bookEmailCol);
    fillGridFromBook(preview, data);
    *entries = std::max(0, data.fileLines - 1);
    return true;
}

QList<QStringList> importedRows(const QList<QStringList> &preview, int entries, int bookCols)
{
    QList<QStringList> rows;
    // Row 0 is the header; an empty preview gives last -1 and no rows.
    const qsizetype last = std::min<qsizetype>(entries, preview.size() - 1);
    rows.reserve(std::max<qsizetype>(0, last));
    for (qsizetype i = 1; i <= last; ++i) {
        QStringList row = preview.at(i).mid(0, bookCols);
        row.resize(bookCols);
        rows.append(std::move(row));
    }
    return rows;
}

void appendGridRows(FlexGrid *grid, const QList<QStringList> &rows)
{
    if (rows.isEmpty())
        return;
    int color = 0;
    // A read that throws GridError leaves 0, and 0 is never put back.
    try {
        color = grid->CellBackColor();
    } catch (const GridError &) {
    }
    QList<QStringList> all = grid->cells();
    all.reserve(all.size() + rows.size());
    all.append(rows);
    grid->setCells(std::move(all));
    if (color != 0)
        grid->setCellBackColor(color);
}

} // namespace qm
