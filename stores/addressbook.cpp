#include "stores/addressbook.h"

#include "platform/codepage.h"
#include "platform/flexgrid.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringBuilder>

#include <algorithm>

namespace qm {

BookKind bookKind(const QString &path)
{
    return path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? BookKind::Tab : BookKind::Comma;
}

namespace {

QChar separatorOf(BookKind kind)
{
    switch (kind) {
    case BookKind::Tab:
        return u'\t';
    case BookKind::Semicolon:
        return u';';
    case BookKind::Comma:
        break;
    }
    return u',';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The position after the line end at v[i]: CR LF, LF or a lone CR.
qsizetype afterLineEnd(QStringView v, qsizetype i)
{
    return v[i] == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n' ? i + 2 : i + 1;
}

// Cells of a separated text. A double quote opens a quoted cell only at the
// start of a cell; inside it a doubled quote stands for one quote and a quote
// followed by the separator, a line end or the end of the text closes it, so
// the cell may go on over line breaks. Any other quote is a plain character,
// and so is an opening quote that nothing closes before the end of the text.
class SeparatedReader
{
public:
    SeparatedReader(QStringView text, QChar sep) : v_(text), sep_(sep)
    {
        // The last quote that could close a cell: a quoted cell opened after
        // it can only run to the end of the text, so it is no quoted cell.
        for (qsizetype k = v_.lastIndexOf(u'"'); k >= 0; k = k > 0 ? v_.lastIndexOf(u'"', k - 1) : -1) {
            if (closesAt(k)) {
                lastCloser_ = k;
                break;
            }
        }
    }

    // The records of the text, at most max of them (-1: all).
    QList<QStringList> records(qsizetype max = -1)
    {
        QList<QStringList> out;
        const qsizetype n = v_.size();
        qsizetype i = 0;
        while (i < n && out.size() != max) {
            QStringList fields;
            fields.reserve(8);
            for (;;) {
                i = readCell(i, fields);
                if (i < n && v_[i] == sep_) {
                    ++i; // a field follows, empty at the end of the line
                    continue;
                }
                break;
            }
            out.append(std::move(fields));
            if (i < n)
                i = afterLineEnd(v_, i);
        }
        return out;
    }

private:
    bool closesAt(qsizetype k) const
    {
        return k + 1 == v_.size() || v_[k + 1] == sep_ || isLineEnd(v_[k + 1]);
    }

    // Appends the cell that starts at i; returns the position after it.
    qsizetype readCell(qsizetype i, QStringList &fields) const
    {
        const qsizetype n = v_.size();
        if (i < n && v_[i] == u'"' && i < lastCloser_) {
            bool doubled = false;
            qsizetype k = i + 1;
            for (;;) {
                k = v_.indexOf(u'"', k);
                if (k < 0 || k > lastCloser_)
                    break;
                if (k + 1 < n && v_[k + 1] == u'"') {
                    doubled = true;
                    k += 2;
                    continue;
                }
                if (closesAt(k)) {
                    QString cell = v_.sliced(i + 1, k - i - 1).toString();
                    if (doubled)
                        cell.replace(QLatin1String("\"\""), QLatin1String("\""));
                    fields.append(std::move(cell));
                    return k + 1;
                }
                ++k;
            }
        }
        qsizetype k = i;
        while (k < n && v_[k] != sep_ && !isLineEnd(v_[k]))
            ++k;
        fields.append(v_.sliced(i, k - i).toString());
        return k;
    }

    QStringView v_;
    QChar sep_;
    qsizetype lastCloser_ = -1;
};

// Tab-delimited cells are written bare unless the reader would split them or
// take them for quoted cells.
bool quotedInTabKind(const QString &cell)
{
    return cell.startsWith(u'"')
           || std::any_of(cell.begin(), cell.end(), [](QChar ch) { return ch == u'\t' || isLineEnd(ch); });
}

void appendBookLine(QString &out, const QStringList &cells, BookKind kind)
{
    const QChar sep = separatorOf(kind);
    const QChar quote = u'"';
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (c > 0)
            out += sep;
        const QString &cell = cells.at(c);
        if (kind == BookKind::Tab && !quotedInTabKind(cell))
            out += cell;
        else if (cell.contains(quote))
            out += quote % QString(cell).replace(quote, QLatin1String("\"\"")) % quote;
        else
            out += quote % cell % quote;
    }
}

qsizetype lineEndFrom(QStringView text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    return end;
}

// Records looked at to tell the separator, and the text they are taken from
// at most: whole lines of about that many characters. A quote read with
// another separator than the file's may open a cell that runs to the end of
// what is read.
constexpr qsizetype kSniffedRecords = 20;
constexpr qsizetype kSniffedChars = 64 * 1024;

// The number of fields each of the first records of text has when split at
// sep, empty lines left aside; 0 when they differ.
qsizetype steadyFieldCount(QStringView text, QChar sep)
{
    const bool cut = text.size() > kSniffedChars;
    if (cut)
        text = text.first(lineEndFrom(text, kSniffedChars));
    QList<QStringList> records = SeparatedReader(text, sep).records(kSniffedRecords);
    if (cut && records.size() < kSniffedRecords && records.size() > 1)
        records.removeLast(); // may end where the text was cut
    qsizetype fields = 0;
    for (const QStringList &record : records) {
        if (record.size() == 1 && record.first().isEmpty())
            continue;
        if (fields == 0)
            fields = record.size();
        else if (record.size() != fields)
            return 0;
    }
    return fields;
}

} // namespace

QList<QStringList> bookRecords(const QString &text, BookKind kind)
{
    return SeparatedReader(text, separatorOf(kind)).records();
}

BookStart bookStart(QStringView text)
{
    BookStart start;
    qsizetype i = 0;
    qsizetype end = lineEndFrom(text, 0);
    const QStringView first = text.first(end);
    if (first.size() == 5 && first.first(4).compare(QLatin1String("sep="), Qt::CaseInsensitive) == 0) {
        for (const BookKind kind : {BookKind::Comma, BookKind::Semicolon, BookKind::Tab}) {
            if (first[4] == separatorOf(kind)) {
                start.hint = first.toString();
                start.hintedKind = kind;
                i = end < text.size() ? afterLineEnd(text, end) : end;
                end = lineEndFrom(text, i);
                break;
            }
        }
    }
    // Lines holding nothing but blanks before the heading are no heading.
    while (end < text.size()) {
        const QStringView line = text.sliced(i, end - i);
        if (!std::all_of(line.begin(), line.end(), [](QChar ch) { return ch.isSpace(); }))
            break;
        i = afterLineEnd(text, end);
        end = lineEndFrom(text, i);
    }
    start.heading = i;
    return start;
}

BookKind bookKind(const QString &path, QStringView text)
{
    const BookStart start = bookStart(text);
    if (start.hintedKind)
        return *start.hintedKind;
    const QStringView body = text.sliced(start.heading);

    // By the path, and a heading holding ";" but neither "," nor a TAB.
    BookKind byHeading = bookKind(path);
    if (byHeading != BookKind::Tab) {
        const QStringView first = body.first(lineEndFrom(body, 0));
        if (first.contains(u';') && !first.contains(u',') && !first.contains(u'\t'))
            byHeading = BookKind::Semicolon;
    }

    // The separator that splits the heading and the lines after it into the
    // same number of fields, more than one; of several, the one that gives
    // the most. Where two give as many, the heading decides.
    BookKind best = byHeading;
    qsizetype bestFields = 1;
    bool tie = false;
    for (const BookKind kind : {BookKind::Comma, BookKind::Semicolon, BookKind::Tab}) {
        const qsizetype fields = steadyFieldCount(body, separatorOf(kind));
        if (fields > bestFields) {
            best = kind;
            bestFields = fields;
            tie = false;
        } else if (fields > 1 && fields == bestFields) {
            tie = true;
        }
    }
    return tie ? byHeading : best;
}

QStringList splitBookLine(const QString &line, BookKind kind)
{
    const QList<QStringList> records = bookRecords(line, kind);
    return records.isEmpty() ? QStringList{QString()} : records.first();
}

QString joinBookLine(const QStringList &cells, BookKind kind)
{
    QString line;
    appendBookLine(line, cells, kind);
    return line;
}

int positionAfterMove(int pos, int from, int to)
{
    if (pos == from)
        return to;
    if (from < to && pos > from && pos <= to)
        return pos - 1;
    if (from > to && pos >= to && pos < from)
        return pos + 1;
    return pos;
}

void moveColumn(QList<QStringList> &cells, int from, int to)
{
    for (QStringList &row : cells)
        row.move(from, to);
}

int findEmailColumn(const QList<QStringList> &cells)
{
    for (qsizetype r = cells.size() > 1 ? 1 : 0; r < cells.size(); ++r) {
        const QStringList &row = cells.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString &cell = row.at(c);
            if (cell.contains(u'@') && cell.contains(u'.'))
                return int(c);
        }
    }
    return -1;
}

namespace {

struct LinedUp
{
    int *first;
    int *last;
    int *email;
    QList<QStringList> *cells;
    QList<int> *widths;

    void move(int from, int to)
    {
        moveColumn(*cells, from, to);
        widths->move(from, to);
        for (int *pos : {first, last, email})
            if (*pos >= 0)
                *pos = positionAfterMove(*pos, from, to);
    }
};

bool namesEmail(const QString &name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("email")) || lower.contains(QLatin1String("e-mail"));
}

// Fields of a record once empty fields at its end are left out.
qsizetype filledWidth(const QStringList &record)
{
    qsizetype n = record.size();
    while (n > 0 && record.at(n - 1).isEmpty())
        --n;
    return n;
}

} // namespace

AddressBookData parseAddressBook(const QStringList &lines, BookKind kind, LineUp how)
{
    QString text = lines.join(u'\n');
    text += u'\n';
    return parseAddressBook(text, kind, how);
}

AddressBookData parseAddressBook(const QString &text, BookKind kind, LineUp how)
{
    AddressBookData book;
    const BookStart start = bookStart(text);
    book.hint = start.hint;
    book.kind = start.hintedKind.value_or(kind);
    const QStringView body = QStringView(text).sliced(start.heading);
    QList<QStringList> records = SeparatedReader(body, separatorOf(book.kind)).records();
    if (records.isEmpty())
        return book;
    book.fileLines = int(records.size());

    // Header: a line ending with a separator (an empty last field) keeps that
    // field for the spare column; otherwise every field names a column and
    // the spare column follows them. Entries with fields past the header's
    // make the book wider, the columns they add named by empty headings.
    const QStringList &header = records.first();
    const int named = int(header.size()) - (header.last().isEmpty() ? 1 : 0);
    qsizetype widest = 0;
    for (qsizetype i = 1; i < records.size(); ++i)
        widest = std::max(widest, filledWidth(records.at(i)));
    book.cols = widest > header.size() ? int(widest) + 1 : std::max(2, named + 1);
    QStringList head(book.cols);
    QList<int> emailNamed;
    for (int k = 0; k < named; ++k) {
        const QString &name = header.at(k);
        const QString lower = name.toLower();
        if (namesEmail(name))
            emailNamed.append(k);
        if (book.firstCol < 0 && lower.contains(QLatin1String("first")))
            book.firstCol = k;
        if (book.lastCol < 0 && lower.contains(QLatin1String("last")))
            book.lastCol = k;
        head[k] = name;
    }

    book.cells.reserve(records.size());
    book.cells.append(head);
    for (qsizetype i = 1; i < records.size(); ++i) {
        QStringList &row = records[i];
        row.resize(book.cols);
        book.cells.append(std::move(row));
    }

    // Of the columns named for e-mail, the first that holds an address; the
    // first of them when none does (a type column may come before the value).
    for (const int k : emailNamed) {
        const bool holdsAddress = std::any_of(book.cells.cbegin() + 1, book.cells.cend(),
                                              [k](const QStringList &row) { return row.at(k).contains(u'@'); });
        if (holdsAddress) {
            book.emailCol = k;
            break;
        }
    }
    if (book.emailCol < 0 && !emailNamed.isEmpty())
        book.emailCol = emailNamed.first();

    book.widths = QList<int>(book.cols, kWidthUnset);
    LinedUp lineUp{&book.firstCol, &book.lastCol, &book.emailCol, &book.cells, &book.widths};
    if (book.firstCol > 0)
        lineUp.move(book.firstCol, 0);
    if (book.lastCol > 1)
        lineUp.move(book.lastCol, 1);

    if (how == LineUp::Import) {
        if (book.emailCol > 2)
            lineUp.move(book.emailCol, 2);
        book.emailFound = book.emailCol >= 0;
        book.widths[book.cols - 1] = 0;
        return book;
    }

    book.emailFound = true;
    if (book.emailCol < 0) {
        book.emailCol = findEmailColumn(book.cells);
        if (book.emailCol < 0) {
            book.emailFound = false;
            book.emailCol = 0;
        }
    }
    if (book.emailCol > 2) {
        lineUp.move(book.emailCol, 2);
        book.emailCol = 2;
    }

    book.widths[book.emailCol] = kEmailColWidth;
    if (book.lastCol >= 0)
        book.widths[book.lastCol] = kLastNameColWidth;
    book.widths[book.cols - 1] = 0;
    return book;
}

bool decodeBookText(const QByteArray &bytes, QString *text, BookEncoding *encoding)
{
    if (isWideText(bytes))
        return false;
    if (bytes.startsWith(kUtf8Bom)) {
        *text = fromUtf8OrAnsi(QByteArrayView(bytes).sliced(kUtf8Bom.size()));
        *encoding = BookEncoding::Utf8Bom;
        return true;
    }
    if (isAscii(bytes) || !hasUtf8Sequence(bytes)) {
        *text = fromAnsi(bytes);
        *encoding = BookEncoding::Cp1252;
        return true;
    }
    // UTF-8, or two tools' text in one file: each UTF-8 sequence read as
    // UTF-8 and every other byte in the code page. Such a file is written
    // back in UTF-8 with its mark, so no letter is ever encoded twice.
    const bool valid = isValidUtf8(bytes);
    *text = valid ? QString::fromUtf8(bytes) : fromUtf8OrAnsi(bytes);
    *encoding = valid ? BookEncoding::Utf8 : BookEncoding::Utf8Bom;
    return true;
}

bool readAddressBook(const QString &path, AddressBookData *book, LineUp how)
{
    // Taken first: a write that comes during the read shows as a change.
    const BookStamp stamp = bookStamp(path);
    QByteArray bytes;
    if (!readFileBytes(path, &bytes))
        return false;
    QString text;
    BookEncoding encoding = BookEncoding::Cp1252;
    if (!decodeBookText(bytes, &text, &encoding))
        return false;
    if (text.isEmpty())
        return false;
    *book = parseAddressBook(text, bookKind(path, text), how);
    book->encoding = encoding;
    book->stamp = stamp;
    return true;
}

BookStamp bookStamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified()};
}

bool changedOnDisk(const QString &path, const BookStamp &stamp)
{
    const BookStamp now = bookStamp(path);
    return now.size >= 0 && !(now == stamp);
}

QStringList bookHeaderAsWritten(const QStringList &header, int lastSortCol, const QString &lastSortHeader)
{
    if (lastSortCol < 0 || lastSortCol >= header.size())
        return header;
    QStringList head = header;
    head[lastSortCol] = lastSortHeader;
    return head;
}

bool bookRowsChanged(const QList<QStringList> &rows, int lastSortCol, const QString &lastSortHeader,
                     const QList<QStringList> &opened)
{
    if (rows.size() != opened.size() || rows.isEmpty())
        return true;
    if (bookHeaderAsWritten(rows.first(), lastSortCol, lastSortHeader) != opened.first())
        return true;
    for (qsizetype r = 1; r < rows.size(); ++r)
        if (rows.at(r) != opened.at(r))
            return true;
    return false;
}

QByteArray formatAddressBook(const QList<QStringList> &cells, BookKind kind, int lastSortCol,
                             const QString &lastSortHeader, BookEncoding *encoding, const QString &hint)
{
    QString text;
    qsizetype len = hint.size() + 2;
    for (const QStringList &row : cells)
        for (const QString &cell : row)
            len += cell.size() + 3;
    text.reserve(len + 2 * cells.size());
    if (!hint.isEmpty())
        text += hint % QLatin1String("\r\n");
    for (qsizetype r = 0; r < cells.size(); ++r) {
        if (r == 0)
            appendBookLine(text, bookHeaderAsWritten(cells.at(0), lastSortCol, lastSortHeader), kind);
        else
            appendBookLine(text, cells.at(r), kind);
        text += QLatin1String("\r\n");
    }

    BookEncoding to = encoding ? *encoding : BookEncoding::Cp1252;
    if (to == BookEncoding::Cp1252 && !fitsAnsi(text))
        to = BookEncoding::Utf8Bom; // from now on, so nothing typed is lost
    if (encoding)
        *encoding = to;
    switch (to) {
    case BookEncoding::Utf8:
        return text.toUtf8();
    case BookEncoding::Utf8Bom:
        return kUtf8Bom.toByteArray() + text.toUtf8();
    case BookEncoding::Cp1252:
        break;
    }
    return toAnsi(text);
}

namespace {

enum class AtomicWrite { Written, NoTemporary, Failed };

// The book replaced through a temporary file in its folder. A folder that
// cannot take that file fails at the open, or, where the file is made
// unnamed and only given a name at the end, at the commit; a commit that
// fails on writing the bytes (a full disk) is no such case.
AtomicWrite writeThroughTemporary(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path); // follows a symbolic link to its target
    if (!f.open(QIODevice::WriteOnly))
        return AtomicWrite::NoTemporary;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return AtomicWrite::Failed;
    }
    if (f.commit())
        return AtomicWrite::Written;
    const QFileDevice::FileError error = f.error();
    return error == QFileDevice::WriteError || error == QFileDevice::ResourceError ? AtomicWrite::Failed
                                                                                  : AtomicWrite::NoTemporary;
}

// Straight over the book itself.
bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (f.write(bytes) != bytes.size() || !f.flush())
        return false;
    f.close();
    return f.error() == QFileDevice::NoError;
}

} // namespace

bool writeAddressBook(const QString &path, const QList<QStringList> &cells, int lastSortCol,
                      const QString &lastSortHeader, BookEncoding *encoding)
{
    return writeAddressBook(path, bookKind(path), cells, lastSortCol, lastSortHeader, encoding);
}

bool writeAddressBook(const QString &path, BookKind kind, const QList<QStringList> &cells, int lastSortCol,
                      const QString &lastSortHeader, BookEncoding *encoding, const QString &hint)
{
    const QByteArray bytes = formatAddressBook(cells, kind, lastSortCol, lastSortHeader, encoding, hint);
    switch (writeThroughTemporary(path, bytes)) {
    case AtomicWrite::Written:
        return true;
    case AtomicWrite::NoTemporary:
        return writeInPlace(path, bytes);
    case AtomicWrite::Failed:
        break;
    }
    return false;
}

QString bookDisplayName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString unsavedBookPath(const QString &path, const QDateTime &when)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype cut = dot > slash + 1 ? dot : path.size();
    const QString stem =
        path.left(cut) + QStringLiteral(" (unsaved ") + when.toString(QStringLiteral("yyyy-MM-dd HHmm"));
    const QString extension = path.mid(cut);
    QString candidate = stem + u')' + extension;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QStringLiteral(") (%1)").arg(n) + extension;
    return candidate;
}

QString newAddressBookPath(const QString &mainDir, const QString &typedName)
{
    qsizetype a = 0;
    qsizetype b = typedName.size();
    while (a < b && typedName.at(a) == u' ')
        ++a;
    while (b > a && typedName.at(b - 1) == u' ')
        --b;
    QString name = typedName.mid(a, b - a);
    // A "*" would make a book that can never be opened.
    if (!isPlainName(name) || name.contains(u'*'))
        return {};
    if (!name.right(4).toLower().endsWith(QLatin1String(".csv")))
        name += QLatin1String(".csv");
    return withTrailingSlash(mainDir) + QLatin1String("addrbooks/") + name;
}

QString editorCellText(const QString &text, const QString &cell)
{
    const auto hasLineBreak = [](const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); };
    qsizetype end = text.size();
    if (!hasLineBreak(cell)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == u'\r' || text.at(i) == u'\n') {
                end = i;
                break;
            }
        }
    }
    QString typed = text.left(end);
    const qsizetype tab = cell.contains(u'\t') ? -1 : typed.indexOf(u'\t');
    return tab < 0 ? typed : typed.left(tab);
}

QString editorColumnLabel(const QString &header)
{
    QString label = header + u' ';
    if (label.startsWith(QLatin1String(kSortMarkDescending)))
        label.remove(0, 2);
    if (label.startsWith(QLatin1String(kSortMarkAscending)))
        label.remove(0, 2);
    return label + u':';
}

void resetGridForBook(FlexGrid *grid)
{
    // Dropping the rows first spares emptying cells that are about to go.
    grid->setRows(2);
    grid->Clear();
    grid->setCols(2);
    grid->setColWidth(0, kWidthUnset);
    grid->setColWidth(1, kWidthUnset);
}

void fillGridFromBook(FlexGrid *grid, const AddressBookData &book)
{
    grid->setCols(book.cols);
    grid->setCells(book.cells);
    for (int c = 0; c < book.cols && c < book.widths.size(); ++c)
        if (book.widths.at(c) != kWidthUnset)
            grid->setColWidth(c, book.widths.at(c));
}

QStringList gridAddresses(const FlexGrid *grid, int emailCol)
{
    QStringList out;
    if (emailCol < 0 || emailCol >= grid->Cols())
        return out;
    const QList<QStringList> &cells = grid->cells();
    out.reserve(cells.size());
    for (qsizetype r = 1; r < cells.size(); ++r)
        out.append(cells.at(r).at(emailCol));
    return out;
}

QString joinAddress(const QString &field, const QString &address)
{
    if (address.isEmpty())
        return field;
    if (field.isEmpty())
        return address;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (const QString &item : field.split(separators)) {
        const QString entry = item.trimmed();
        if (entry == address)
            return field;
        const qsizetype open = entry.lastIndexOf(u'<');
        if (open >= 0 && entry.endsWith(u'>') && entry.mid(open + 1, entry.size() - open - 2).trimmed() == address)
            return field;
    }
    return field + u',' + address;
}

} // namespace qm
