#include "stores/addressbook.h"

#include "platform/codepage.h"
#include "platform/flexgrid.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringBuilder>

#include <algorithm>

namespace qm {

BookKind bookKind(const QString &path)
{
    return path.contains(QLatin1String(".txt"), Qt::CaseInsensitive) ? BookKind::Tab : BookKind::Comma;
}

namespace {

// The comma-separated fields of v from position i on, where a field starts
// outside quotes, appended to fields. True when a quoted stretch is still
// open at the end.
bool splitCommaFields(QStringView v, qsizetype i, QStringList &fields)
{
    QString cur;
    const qsizetype n = v.size();
    qsizetype seg = i; // start of the plain stretch not yet copied into cur
    bool quoted = false;
    for (; i < n; ++i) {
        const QChar ch = v[i];
        if (ch == u'"') {
            cur += v.mid(seg, i - seg);
            if (quoted && i + 1 < n && v[i + 1] == u'"') {
                cur += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
            seg = i + 1;
        } else if (ch == u'\t') {
            cur += v.mid(seg, i - seg);
            cur += u' ';
            seg = i + 1;
        } else if (ch == u',' && !quoted) {
            cur += v.mid(seg, i - seg);
            fields.append(cur);
            cur.clear();
            seg = i + 1;
        }
    }
    cur += v.mid(seg);
    fields.append(cur);
    return quoted;
}

void appendBookLine(QString &out, const QStringList &cells, BookKind kind)
{
    const QChar sep = kind == BookKind::Tab ? u'\t' : u',';
    const QChar quote = u'"';
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (c > 0)
            out += sep;
        const QString &cell = cells.at(c);
        if (kind == BookKind::Tab)
            out += cell;
        else if (cell.contains(quote))
            out += quote % QString(cell).replace(quote, QLatin1String("\"\"")) % quote;
        else
            out += quote % cell % quote;
    }
}

// The fields of a comma-separated line appended to fields; true when a
// quoted stretch is still open at its end. Plain fields ("text" or text,
// without inner quotes or TABs) are cut out directly; the first other field
// hands the rest of the line to the character scan.
bool splitCommaLine(const QString &line, QStringList &fields)
{
    const QStringView v(line);
    const qsizetype n = v.size();
    qsizetype i = 0;
    for (;;) {
        qsizetype k = i;
        if (i < n && v[i] == u'"') {
            ++k;
            while (k < n && v[k] != u'"' && v[k] != u'\t')
                ++k;
            if (k == n || v[k] != u'"' || (k + 1 < n && v[k + 1] != u','))
                return splitCommaFields(v, i, fields);
            fields.append(line.mid(i + 1, k - i - 1));
            i = k + 1;
        } else {
            while (k < n && v[k] != u',' && v[k] != u'"' && v[k] != u'\t')
                ++k;
            if (k < n && v[k] != u',')
                return splitCommaFields(v, i, fields);
            fields.append(line.mid(i, k - i));
            i = k;
        }
        if (i == n)
            return false;
        ++i; // the comma; a field follows it, empty at the end of the line
    }
}

} // namespace

QStringList splitBookLine(const QString &line, BookKind kind)
{
    if (kind == BookKind::Tab)
        return line.split(u'\t');
    QStringList fields;
    fields.reserve(8);
    splitCommaLine(line, fields);
    return fields;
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

// An odd count of double quotes leaves a quoted stretch open at the line's
// end: every quote switches the state except a doubled one inside quotes,
// which stands for one character and leaves it as it was.
bool leavesQuoteOpen(const QString &line)
{
    return line.count(u'"') % 2 != 0;
}

// The fields of each record of the file. Comma-separated: a line that leaves
// a quoted stretch open is joined with the following lines, each line break
// read as a blank, up to the line that closes it; a stretch that no later
// line closes joins nothing, so one stray quote cannot swallow the rest of
// the book.
QList<QStringList> bookRecords(const QStringList &lines, BookKind kind)
{
    QList<QStringList> records;
    records.reserve(lines.size());
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (kind == BookKind::Tab) {
            records.append(lines.at(i).split(u'\t'));
            continue;
        }
        QStringList fields;
        fields.reserve(8);
        if (splitCommaLine(lines.at(i), fields)) {
            qsizetype j = i + 1;
            while (j < n && !leavesQuoteOpen(lines.at(j)))
                ++j;
            if (j < n) {
                QString record = lines.at(i);
                for (qsizetype k = i + 1; k <= j; ++k)
                    record += u' ' + lines.at(k);
                fields.clear();
                splitCommaLine(record, fields);
                i = j;
            }
        }
        records.append(std::move(fields));
    }
    return records;
}

} // namespace

AddressBookData parseAddressBook(const QStringList &lines, BookKind kind, LineUp how)
{
    AddressBookData book;
    if (lines.isEmpty())
        return book;
    QList<QStringList> records = bookRecords(lines, kind);
    book.fileLines = int(records.size());

    // Header: a line ending with a separator (an empty last field) keeps that
    // field for the spare column; otherwise every field names a column and
    // the spare column follows them.
    const QStringList &header = records.first();
    const int named = int(header.size()) - (header.last().isEmpty() ? 1 : 0);
    book.cols = std::max(2, named + 1);
    QStringList head(book.cols);
    for (int k = 0; k < named; ++k) {
        const QString &name = header.at(k);
        const QString lower = name.toLower();
        if (book.emailCol < 0 && (lower.contains(QLatin1String("email")) || lower.contains(QLatin1String("e-mail"))))
            book.emailCol = k;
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
        *text = QString::fromUtf8(QByteArrayView(bytes).sliced(kUtf8Bom.size()));
        *encoding = BookEncoding::Utf8Bom;
        return true;
    }
    if (!isAscii(bytes) && isValidUtf8(bytes)) {
        *text = QString::fromUtf8(bytes);
        *encoding = BookEncoding::Utf8;
        return true;
    }
    *text = fromAnsi(bytes);
    *encoding = BookEncoding::Cp1252;
    return true;
}

bool readAddressBook(const QString &path, AddressBookData *book, LineUp how)
{
    QByteArray bytes;
    if (!readFileBytes(path, &bytes))
        return false;
    QString text;
    BookEncoding encoding = BookEncoding::Cp1252;
    if (!decodeBookText(bytes, &text, &encoding))
        return false;
    const QStringList lines = splitTextLines(text);
    if (lines.isEmpty())
        return false;
    *book = parseAddressBook(lines, bookKind(path), how);
    book->encoding = encoding;
    return true;
}

QByteArray formatAddressBook(const QList<QStringList> &cells, BookKind kind, int lastSortCol,
                             const QString &lastSortHeader, BookEncoding *encoding)
{
    QString text;
    qsizetype len = 0;
    for (const QStringList &row : cells)
        for (const QString &cell : row)
            len += cell.size() + 3;
    text.reserve(len + 2 * cells.size());
    for (qsizetype r = 0; r < cells.size(); ++r) {
        if (r == 0 && lastSortCol >= 0 && lastSortCol < cells.at(0).size()) {
            QStringList head = cells.at(0);
            head[lastSortCol] = lastSortHeader;
            appendBookLine(text, head, kind);
        } else {
            appendBookLine(text, cells.at(r), kind);
        }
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
    const QByteArray bytes = formatAddressBook(cells, bookKind(path), lastSortCol, lastSortHeader, encoding);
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

QString editorCellText(const QString &text)
{
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' || text.at(i) == u'\n') {
            end = i;
            break;
        }
    }
    QString cell = text.left(end);
    const qsizetype tab = cell.indexOf(u'\t');
    return tab < 0 ? cell : cell.left(tab);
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
