/*
 * Picks the columns of an open book that take a new entry's first name, last name, whole name and
 * address, and builds a row with those parts. Headings are compared trimmed and lower-cased, and
 * the last header column is the spare one, never chosen. entryColumns keeps the open's line-up
 * first, falls back to heading names, and settles the address column after the name columns;
 * entryRow then places each part.
 */
#include "stores/entrycolumns.h"

#include <algorithm>
#include <initializer_list>

namespace qm {

namespace {

QString plain(const QString &heading)
{
    return heading.trimmed().toLower();
}

// The first column below spare whose plain heading is one of names; -1 when none.
int namedColumn(const QStringList &header, int spare, std::initializer_list<QLatin1String> names)
{
    for (int c = 0; c < spare; ++c) {
        const QString h = plain(header.at(c));
        if (std::any_of(names.begin(), names.end(), [&](QLatin1String n) { return h == n; }))
            return c;
    }
    return -1;
}

bool holdsAddress(const QList<QStringList> &cells, int col)
{
    // Row 0 is the header and is skipped; min keeps an empty list from starting past its end, and
    // short rows hold no address.
    return std::any_of(cells.cbegin() + std::min<qsizetype>(1, cells.size()), cells.cend(), [col](const QStringList &row) {
        return col < row.size() && row.at(col).contains(u'@') && row.at(col).contains(u'.');
    });
}

} // namespace

EntryColumns entryColumns(const QList<QStringList> &cells, const QStringList &header, int firstCol, int lastCol,
                          int emailCol)
{
    EntryColumns at;
    const int spare = int(header.size()) - 1;
    const auto usable = [spare](int c) { return c >= 0 && c < spare ? c : -1; };
    at.first = usable(firstCol);
    at.last = usable(lastCol);
    // An open line-up of either name part rules out the whole-name column; the heading fallbacks
    // below fill only the missing part.
    const bool linedUp = at.first >= 0 || at.last >= 0;
    if (at.first < 0)
        at.first = namedColumn(header, spare, {QLatin1String("given name")});
    if (at.last < 0)
        at.last = namedColumn(header, spare, {QLatin1String("family name"), QLatin1String("surname")});
    if (!linedUp) {
        at.name = namedColumn(header, spare,
                              {QLatin1String("name"), QLatin1String("full name"), QLatin1String("display name")});
        if (at.name < 0) {
            QList<int> named;
            for (int c = 0; c < spare; ++c)
                if (plain(header.at(c)).contains(QLatin1String("name")) && c != at.first && c != at.last
                    && c != emailCol)
                    named.append(c);
            // Only one match counts: headings "Nickname" and "Company Name" give two candidates
            // and no name column.
            if (named.size() == 1)
                at.name = named.first();
        }
    }

    const int email = usable(emailCol);
    // The open makes emailCol 0 even when nothing looked like an address, so the column is checked
    // again by heading or content.
    if (email >= 0 && email != at.first && email != at.last && email != at.name) {
        const QString h = plain(header.at(email));
        if (h.contains(QLatin1String("email")) || h.contains(QLatin1String("e-mail")) || holdsAddress(cells, email))
            at.email = email;
    }
    return at;
}

QStringList entryRow(int cols, const EntryColumns &at, const QString &first, const QString &last,
                     const QString &name, const QString &address)
{
    QStringList row(cols);
    const auto put = [&](int c, const QString &value) {
        if (c >= 0 && c < cols)
            row[c] = value;
    };
    put(at.first, first);
    put(at.last, last);
    put(at.name, name);
    put(at.email, address);
    return row;
}

} // namespace qm
