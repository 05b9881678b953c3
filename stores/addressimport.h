#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

class FlexGrid;
struct AddressBookData;

// Importing the entries of another book file: a preview read by the address
// book's own reader (lined up as LineUp::Import), then its entry rows appended
// to the open book column by column position.

// A column position as shown to the user: position 0 is " 1".
[[nodiscard]] QString importPositionText(int pos);
// A target column's header: " 1-First Name".
[[nodiscard]] QString importTargetHeader(int pos, const QString &name);

// Empties the preview and reads path into it, its addresses lined up under
// the book's e-mail column bookEmailCol (-1 when the book has none: they stay
// where the line-up by name put them). False when the file cannot be read or
// holds no line; the preview is then left empty. *entries is the number of
// entries the file held.
bool loadImportPreview(FlexGrid *preview, const QString &path, int *entries, int bookCols, int bookEmailCol = -1);

// Moves the preview's e-mail column (when it has one) to the position of the
// book's e-mail column bookEmailCol, short of the preview's spare column.
void lineUpImportedAddresses(AddressBookData *preview, int bookEmailCol);

// Empty columns added before the spare (last) column of a preview narrower
// than the book, so that each of its columns can go to any book position.
void padPreviewColumns(AddressBookData *preview, int bookCols);

// The rows to append: preview rows 1 to entries, each cut or padded to
// bookCols cells.
[[nodiscard]] QList<QStringList> importedRows(const QList<QStringList> &preview, int entries, int bookCols);

// Appends rows below the grid's last row in one step; the current cell and
// its colour stay.
void appendGridRows(FlexGrid *grid, const QList<QStringList> &rows);

} // namespace qm
