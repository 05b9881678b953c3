#include "stores/addressbook.h"

#include "platform/codepage.h"
#include "platform/flexgrid.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QRegularExpression>
#include <QStringBuilder>

#include <algorithm>

namespace qm {

BookKind bookKind(const QString &path)
{
    return path.contains(QLatin1String(".txt"), Qt::CaseInsensitive) ? BookKind::Tab : BookKind::Comma;
}

namespace {

// The comma-separated fields of v from position i on, where a field starts
// outside quotes, appended to fields.
void splitCommaFields(QStringView v, qsizetype i, QStringList &fields)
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

} // namespace

QStringList splitBookLine(const QString &line, BookKind kind)
{
    if (kind == BookKind::Tab)
        return line.split(u'\t');

    // Plain fields ("text" or text, without inner quotes or TABs) are cut out
    // directly; the first other field hands the rest of the line to the
    // character scan.
    QStringList fields;
    fields.reserve(8);
    const QStringView v(line);
    const qsizetype n = v.size();
    qsizetype i = 0;
    for (;;) {
        qsizetype k = i;
        if (i < n && v[i] == u'"') {
            ++k;
            while (k < n && v[k] != u'"' && v[k] != u'\t')
                ++k;
            if (k == n || v[k] != u'"' || (k + 1 < n && v[k + 1] != u',')) {
                splitCommaFields(v, i, fields);
                return fields;
            }
            fields.append(line.mid(i + 1, k - i - 1));
            i = k + 1;
        } else {
            while (k < n && v[k] != u',' && v[k] != u'"' && v[k] != u'\t')
                ++k;
            if (k < n && v[k] != u',') {
                splitCommaFields(v, i, fields);
                return fields;
            }
            fields.append(line.mid(i, k - i));
            i = k;
        }
        if (i == n)
            return fields;
        ++i; // the comma; a field follows it, empty at the end of the line
    }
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

} // namespace

AddressBookData parseAddressBook(const QStringList &lines, BookKind kind, LineUp how)
{
    AddressBookData book;
    if (lines.isEmpty())
        return book;
    book.fileLines = int(lines.size());

    // Header: every field before a separator names a column; the text after
    // the last one is the spare column's and names nothing.
    const QStringList header = splitBookLine(lines.first(), kind);
    const int named = int(header.size()) - 1;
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

    book.cells.reserve(lines.size());
    book.cells.append(head);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList row = splitBookLine(lines.at(i), kind);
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

bool readAddressBook(const QString &path, AddressBookData *book, LineUp how)
{
    QStringList lines;
    if (!readSingleByteTextLines(path, &lines) || lines.isEmpty())
        return false;
    *book = parseAddressBook(lines, bookKind(path), how);
    return true;
}

QByteArray formatAddressBook(const QList<QStringList> &cells, BookKind kind, int lastSortCol,
                             const QString &lastSortHeader)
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
    return toAnsi(text);
}

bool writeAddressBook(const QString &path, const QList<QStringList> &cells, int lastSortCol,
                      const QString &lastSortHeader)
{
    return writeFileAtomic(path, formatAddressBook(cells, bookKind(path), lastSortCol, lastSortHeader));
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
