#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class FlexGrid;

// Address books: comma-separated files with double-quoted cells, or
// tab-delimited files when the file name ends in ".txt"; a file may also be
// ";"-separated like the comma kind, and the separator a file's lines share
// wins over the name (see bookKind). A first line "sep=X" names the
// separator. The first line holding more than blanks names the columns; when
// it ends with a separator (an empty last field, as the program writes it)
// that field belongs to a spare, unnamed column, otherwise every field names
// a column and the spare column comes after them.

enum class BookKind { Comma, Tab, Semicolon };

// The text encoding of a book file. Read as UTF-8 when the file starts with
// the UTF-8 byte-order mark or holds well-formed UTF-8 multi-byte sequences,
// else as Windows-1252; in a UTF-8 book each byte outside such a sequence is
// read as Windows-1252 (two tools wrote into it), and such a book is written
// back as UTF-8 with its mark. Otherwise written back in the encoding it was
// read in.
enum class BookEncoding { Cp1252, Utf8, Utf8Bom };

// Tab-delimited when the file name ends in ".txt" (any case), else Comma.
[[nodiscard]] BookKind bookKind(const QString &path);
// The kind of the book at path whose text is text. A "sep=X" first line
// decides. Else, of ",", ";" and TAB, the separator that splits the heading
// and the lines after it into the same number of fields, more than one (of
// several, the one giving the most fields). Where none does, or two give as
// many: the path's kind, made Semicolon for a comma-kind path whose heading
// holds ";" and neither "," nor a TAB.
[[nodiscard]] BookKind bookKind(const QString &path, QStringView text);

// Where the heading of a book's text starts: after a first line "sep=X" (a
// spreadsheet's hint; X one of ",", ";" and TAB) and after the lines of
// blanks alone that come before it.
struct BookStart
{
    qsizetype heading = 0;
    QString hint; // the "sep=X" line as read, empty for none
    std::optional<BookKind> hintedKind;
};
[[nodiscard]] BookStart bookStart(QStringView text);

// The fields of one record: a double quote at the start of a field opens a
// quoted field, in which a doubled quote is one quote and a quote followed by
// the separator or the line's end closes it; any other quote is a plain
// character, and so is an opening quote that nothing closes. The same in all
// kinds, TAB being the tab-delimited kind's separator.
[[nodiscard]] QStringList splitBookLine(const QString &line, BookKind kind);
// The fields of every record of a file's text, as splitBookLine reads them;
// a quoted field of the separated kinds keeps its line breaks. A final line
// end adds no record.
[[nodiscard]] QList<QStringList> bookRecords(const QString &text, BookKind kind);
// One row as a file line, without its line end; the inverse of splitBookLine.
[[nodiscard]] QString joinBookLine(const QStringList &cells, BookKind kind);

// Width of the e-mail column, of the last-name column and of the spare column
// after an open, in twips; kWidthUnset leaves a column as the grid has it.
inline constexpr int kEmailColWidth = 1300;
inline constexpr int kLastNameColWidth = 700;
inline constexpr int kWidthUnset = -1;

// What tells a file's later change by another program: its size and time.
struct BookStamp
{
    qint64 size = -1; // -1: no file
    QDateTime modified;
    bool operator==(const BookStamp &) const = default;
};

// A book as the grid shows it after opening: columns lined up as first name,
// last name, e-mail (each one that was found).
struct AddressBookData
{
    QList<QStringList> cells; // row 0 the header; every row has `cols` cells
    int cols = 2;
    int firstCol = -1;
    int lastCol = -1;
    int emailCol = -1;       // always a column; 0 when nothing looked like an address
    bool emailFound = false; // false: warn that the book holds no addresses
    QList<int> widths;       // per column, twips or kWidthUnset
    int fileLines = 0;       // records from the heading on (a quoted line break joins two lines)
    BookEncoding encoding = BookEncoding::Cp1252;
    BookKind kind = BookKind::Comma;
    QString hint;            // a "sep=X" first line, written back before the heading
    BookStamp stamp;         // of the file when it was read
};

// How the columns are lined up. Book: first name, last name, then the e-mail
// column (found by its name, else by its cells), with the widths of an open.
// Import: the three columns found by their names only, and just the spare
// column hidden.
enum class LineUp { Book, Import };

// Builds the grid content from a file's text (at least one line). A quoted
// cell keeps its line breaks. The book is as wide as its widest entry. A
// "sep=X" first line sets the kind, whatever kind says.
[[nodiscard]] AddressBookData parseAddressBook(const QString &text, BookKind kind, LineUp how = LineUp::Book);
// The same for lines, each ended by LF.
[[nodiscard]] AddressBookData parseAddressBook(const QStringList &lines, BookKind kind,
                                               LineUp how = LineUp::Book);

// The text of a book file's bytes and the encoding they were read in. False
// for bytes that are not 8-bit text (UTF-16 or UTF-32, NUL bytes).
bool decodeBookText(const QByteArray &bytes, QString *text, BookEncoding *encoding);

// Reads and parses the file at path. False when it cannot be read, is not
// 8-bit text (UTF-16 or UTF-32, NUL bytes) or holds no line; *book is then
// left untouched.
bool readAddressBook(const QString &path, AddressBookData *book, LineUp how = LineUp::Book);

// The stamp of the file at path now; size -1 when it is no file.
[[nodiscard]] BookStamp bookStamp(const QString &path);
// True when a file is at path and it is not the one stamped (another program
// wrote it since).
[[nodiscard]] bool changedOnDisk(const QString &path, const BookStamp &stamp);

// The header row as the file holds it: the cell of the sorted column
// (lastSortCol, -1 for none) is lastSortHeader, its name without the sort mark.
[[nodiscard]] QStringList bookHeaderAsWritten(const QStringList &header, int lastSortCol,
                                              const QString &lastSortHeader);

// True when the rows, with the header of lastSortCol read as lastSortHeader,
// differ from the rows as the book was opened.
[[nodiscard]] bool bookRowsChanged(const QList<QStringList> &rows, int lastSortCol, const QString &lastSortHeader,
                                   const QList<QStringList> &opened);

// Column positions after column `from` is moved to position `to`.
[[nodiscard]] int positionAfterMove(int pos, int from, int to);
void moveColumn(QList<QStringList> &cells, int from, int to);

// The first column, row by row from row 1 (row 0 when there is no other),
// holding a cell with both "@" and "."; -1 when none does.
[[nodiscard]] int findEmailColumn(const QList<QStringList> &cells);

// The file bytes for the rows (CR LF after each line); the header of column
// lastSortCol is written as lastSortHeader (no sort mark). The text is in
// *encoding (Windows-1252 when encoding is null); a Windows-1252 book whose
// text the code page cannot hold is written as UTF-8 with its byte-order mark
// instead, and *encoding becomes Utf8Bom. Comma and Semicolon quote every
// cell, line breaks kept inside the quotes; the tab-delimited kind quotes only
// a cell holding a TAB or a line break or starting with a quote. A hint (a
// "sep=X" line) is written first.
[[nodiscard]] QByteArray formatAddressBook(const QList<QStringList> &cells, BookKind kind,
                                           int lastSortCol, const QString &lastSortHeader,
                                           BookEncoding *encoding = nullptr, const QString &hint = QString());
// Writes atomically; where the folder cannot take the temporary file, writes
// the book in place. False when the book could not be written at all.
// encoding as for formatAddressBook.
bool writeAddressBook(const QString &path, const QList<QStringList> &cells, int lastSortCol,
                      const QString &lastSortHeader, BookEncoding *encoding = nullptr);
// The same in the given kind (a ";"-separated book keeps its separator),
// after the hint line when there is one.
bool writeAddressBook(const QString &path, BookKind kind, const QList<QStringList> &cells, int lastSortCol,
                      const QString &lastSortHeader, BookEncoding *encoding = nullptr,
                      const QString &hint = QString());

// The name shown for a book: the text after the last "/" of its path.
[[nodiscard]] QString bookDisplayName(const QString &path);
// A path beside the book for rows that could not be written over it:
// "NAME (unsaved YYYY-MM-DD HHMM).EXT" at when, a number added where a file
// of that name exists.
[[nodiscard]] QString unsavedBookPath(const QString &path, const QDateTime &when);

// Path of a new book in mainDir's addrbooks folder for a typed name: blanks
// around it removed, ".csv" added unless it ends so (in any case). Empty when
// the name is blank, could name anything outside that folder, or holds a "*".
[[nodiscard]] QString newAddressBookPath(const QString &mainDir, const QString &typedName);

// ---- the address grid ----

// Sort marks of the sorted column's header.
inline constexpr const char *kSortMarkAscending = "^ ";
inline constexpr const char *kSortMarkDescending = "v ";

// What the cell editor writes into its cell: the text before the first line
// break, then before the first TAB. A cell that already holds line breaks
// (or TABs, read from a file) keeps them as the editor has them.
[[nodiscard]] QString editorCellText(const QString &text, const QString &cell = QString());
// The label above the editor for a header cell: the cell and a blank, less a
// leading "v " and then a leading "^ ", followed by ":" (so "Email :").
[[nodiscard]] QString editorColumnLabel(const QString &header);

// Empties the grid for a book to come: no text, 2 rows, 2 columns, default widths.
void resetGridForBook(FlexGrid *grid);
// Puts a parsed book into the grid: cells, columns and widths.
void fillGridFromBook(FlexGrid *grid, const AddressBookData &book);

// ---- addresses taken from the grid ----

// Cells of column emailCol in rows 1 to the last; nothing when emailCol is not
// a column of the grid.
[[nodiscard]] QStringList gridAddresses(const FlexGrid *grid, int emailCol);

// Adds address to a comma-separated address field unless the field already
// holds that whole address (alone or as "name <address>"); an empty address
// adds nothing.
[[nodiscard]] QString joinAddress(const QString &field, const QString &address);

} // namespace qm
