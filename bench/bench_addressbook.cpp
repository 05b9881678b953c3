// Opens, sorts and saves a 50,000-entry address book in a real grid and sets
// the times beside reading the same file into memory with a plain loop; then
// imports the same file into the open book through a preview grid. Once for
// a Windows-1252 book and once for a UTF-8 book with its byte-order mark.
#include "platform/flexgrid.h"
#include "platform/textfile.h"
#include "stores/addressbook.h"
#include "stores/addressimport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace qm;

namespace {

constexpr int kEntries = 50000;
constexpr int kRuns = 5;

QByteArray makeBook(bool utf8)
{
    static const char *first[] = {"Ann", "bob", "Carl", "dora", "Eve", "Frank", "greta", "Hugo"};
    static const char *last[] = {"Lee", "miller", "O'Neil", "Smith, Jr", "zhang", "Brown"};
    static const char *firstUtf8[] = {"Ayşe", "bob", "Łukasz", "dora", "Åsa", "Frank", "İlkay", "Hugo"};
    static const char *lastUtf8[] = {"Lee", "öztürk", "O'Neil", "Åkerström, Jr", "żółć", "Brown"};
    QByteArray bytes = utf8 ? "\xEF\xBB\xBF" : "";
    bytes += "\"Email\",\"First Name\",\"Last Name\",\"Phone\",\"City\",\"\"\r\n";
    unsigned seed = 12345;
    for (int i = 0; i < kEntries; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char *f = (utf8 ? firstUtf8 : first)[(seed >> 8) % 8];
        const char *l = (utf8 ? lastUtf8 : last)[(seed >> 12) % 6];
        const QString line = QStringLiteral("\"%1.%2%3@example.org\",\"%1\",\"%2\",\"+1 555 %3\",\"%4\",\"\"\r\n")
                                 .arg(QString::fromUtf8(f), QString::fromUtf8(l))
                                 .arg(seed % 100000)
                                 .arg(utf8 ? QStringLiteral("İstanbul") : QStringLiteral("Springfield"));
        bytes += utf8 ? line.toUtf8() : line.toLatin1();
    }
    return bytes;
}

// Best of several runs, in milliseconds.
double best(const std::function<void()> &work)
{
    double ms = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    return ms;
}


void run(QApplication &app, const QTemporaryDir &dir, const char *title, const QByteArray &bytes)
{
    const QString path = dir.filePath("big.csv");
    if (!writeFileAtomic(path, bytes))
        return;

    const double plain = best([&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        QByteArrayList lines;
        while (!f.atEnd())
            lines.append(f.readLine());
    });

    FlexGrid grid;
    grid.setFixedRows(1);
    grid.resize(400, 600);
    grid.show();
    app.processEvents();

    BookEncoding encoding = BookEncoding::Cp1252;
    const double open = best([&] {
        AddressBookData book;
        if (!readAddressBook(path, &book))
            return;
        encoding = book.encoding;
        resetGridForBook(&grid);
        fillGridFromBook(&grid, book);
        app.processEvents();
    });

    const double sort = best([&] {
        grid.setCol(1);
        grid.Sort(FlexGrid::SortAscending);
        grid.Sort(FlexGrid::SortDescending);
        app.processEvents();
    }) / 2;

    const QString saved = dir.filePath("saved.csv");
    const double save = best([&] {
        BookEncoding e = encoding;
        writeAddressBook(saved, grid.cells(), 0, grid.TextMatrix(0, 0), &e);
    });

    // Preview read and appended below the open book, which then goes back to
    // its own rows for the next run.
    FlexGrid preview;
    preview.setFixedRows(1);
    preview.resize(400, 300);
    preview.show();
    const QList<QStringList> bookRows = grid.cells();
    int appended = 0;
    double import = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        grid.setCells(bookRows);
        app.processEvents();
        QElapsedTimer t;
        t.start();
        int entries = 0;
        if (!loadImportPreview(&preview, path, &entries, grid.Cols()))
            return;
        const QList<QStringList> rows = importedRows(preview.cells(), entries, grid.Cols());
        appendGridRows(&grid, rows);
        app.processEvents();
        import = std::min(import, t.nsecsElapsed() / 1e6);
        appended = int(rows.size());
    }

    std::printf("%s address book of %d entries (%lld bytes)\n", title, kEntries, QFile(path).size());
    std::printf("  plain read loop   %8.2f ms\n", plain);
    std::printf("  open into grid    %8.2f ms  (%.1fx the plain read, aim 3x)\n", open, open / plain);
    std::printf("  sort one column   %8.2f ms  (aim 200 ms)\n", sort);
    std::printf("  save              %8.2f ms  (%.1fx the plain read, aim 3x)\n", save, save / plain);
    std::printf("  import into book  %8.2f ms  (%.1fx the open, aim 2x; %d rows appended)\n", import, import / open,
                appended);
    std::printf("  rows in grid      %d, columns %d\n", grid.Rows(), grid.Cols());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    run(app, dir, "Windows-1252", makeBook(false));
    run(app, dir, "UTF-8 (with its mark)", makeBook(true));
    return 0;
}
