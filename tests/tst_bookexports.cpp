// Contact lists as other programs export them (tests/fixtures/addrbooks):
// every column name and every cell kept under its name through an open, a
// save and a reopen, in the encoding the file came in; and the same files
// brought into a book by the import, lined up by position; lists of other
// shapes (an unnamed first column, empty lines before the heading, two
// encodings in one file, ";" lists with commas, a separator hint, a tab
// export with quoted cells) read as spreadsheets read them and kept so
// through an edit.
#include "platform/flexgrid.h"
#include "platform/textfile.h"
#include "stores/addressbook.h"
#include "stores/addressimport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

using Table = QList<QStringList>;
Q_DECLARE_METATYPE(qm::BookEncoding)
Q_DECLARE_METATYPE(qm::BookKind)

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/fixtures/addrbooks/") + name;
}

QByteArray bytesOf(const QString &path)
{
    QByteArray bytes;
    return readFileBytes(path, &bytes) ? bytes : QByteArray("<unreadable>");
}

// The cells of a grid table by column name, the spare column left out.
QList<QHash<QString, QString>> byName(const Table &cells)
{
    QList<QHash<QString, QString>> rows;
    const QStringList &head = cells.at(0);
    for (qsizetype r = 1; r < cells.size(); ++r) {
        QHash<QString, QString> row;
        for (qsizetype c = 0; c + 1 < head.size(); ++c)
            row.insert(head.at(c), cells.at(r).at(c));
        rows.append(row);
    }
    return rows;
}

const Table kDesktopNotes{
    {"First Name", "Middle Name", "Last Name", "E-mail Address", "Business Phone", "Notes"},
    {"Jürgen", "", "Weiß", "juergen.weiss@example.de", "+49 30 1234567", "Zeile 1\r\nZeile 2"},
    {"Chloé", "Anne", "Lefèvre", "chloe@example.fr", "", "Rappel: 5 € pour \"café\"\r\n\r\nFin"},
    {"Smith, Jr", "", "O'Brien", "obrien@example.com", "555-0100", ""},
};
const Table kWebmailUtf8{
    {"Name", "Given Name", "Family Name", "E-mail 1 - Value", "Address 1 - City"},
    {"Ayşe Öztürk", "Ayşe", "Öztürk", "ayse.ozturk@example.com.tr", "İstanbul"},
    {"Åsa Åkerström", "Åsa", "Åkerström", "asa@example.se", "Malmö"},
    {"Łukasz Żółć", "Łukasz", "Żółć", "lukasz@example.pl", "Łódź"},
};
const Table kSheetQuotes{
    {"First Name", "Last Name", "Email", "Company"},
    {"Robert \"Bob\"", "Lee", "bob@example.org", "Lee & Sons, Ltd."},
    {"Ann", "", "ann@example.org", "The \"Best\" Shop"},
    {"", "Nobody", "", ""},
};
const Table kOneColumn{{"Email"}, {"a@example.test"}, {"b@example.test"}, {"c@example.test"}};

// The expected table (file column order, no spare column) by name.
QList<QHash<QString, QString>> expectedByName(const Table &file)
{
    Table withSpare = file;
    for (QStringList &row : withSpare)
        row.append(QString());
    return byName(withSpare);
}

} // namespace

class TestBookExports : public QObject
{
    Q_OBJECT

private slots:
    void openSaveReopen_data();
    void openSaveReopen();
    void import_data();
    void import();
    void narrowImportGoesToAnyPosition_data();
    void narrowImportGoesToAnyPosition();
    void otherShapesRead_data();
    void otherShapesRead();

private:
    void addFixtureRows();
};

void TestBookExports::addFixtureRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<BookEncoding>("encoding");
    QTest::addColumn<Table>("content");
    QTest::newRow("Windows-1252, quoted line breaks, no trailing separator")
        << "desktop-notes-cp1252.csv" << BookEncoding::Cp1252 << kDesktopNotes;
    QTest::newRow("UTF-8 with its mark, letters outside Latin-1")
        << "webmail-utf8-bom.csv" << BookEncoding::Utf8Bom << kWebmailUtf8;
    QTest::newRow("LF only, doubled quotes") << "sheet-lf-quotes.csv" << BookEncoding::Cp1252 << kSheetQuotes;
    QTest::newRow("one column") << "one-column.csv" << BookEncoding::Cp1252 << kOneColumn;
}

void TestBookExports::openSaveReopen_data()
{
    addFixtureRows();
}

void TestBookExports::openSaveReopen()
{
    QFETCH(QString, file);
    QFETCH(BookEncoding, encoding);
    QFETCH(Table, content);

    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(QFile::copy(fixture(file), path));

    AddressBookData book;
    QVERIFY(readAddressBook(path, &book));
    QCOMPARE(book.encoding, encoding);
    QCOMPARE(book.cols, content.at(0).size() + 1);
    QCOMPARE(book.cells.at(0).constLast(), QString()); // the spare column, after every name
    QCOMPARE(book.widths.constLast(), 0);
    QCOMPARE(byName(book.cells), expectedByName(content));
    QVERIFY(book.emailFound);
    QVERIFY(book.cells.at(1).at(book.emailCol).contains(u'@'));

    // An entry added before the save is kept with the rest.
    Table cells = book.cells;
    QStringList added(book.cols);
    added[book.emailCol] = QStringLiteral("new@example.test");
    cells.append(added);

    BookEncoding written = book.encoding;
    QVERIFY(writeAddressBook(path, cells, 0, cells.at(0).at(0), &written));
    QCOMPARE(written, encoding);
    const QByteArray saved = bytesOf(path);
    QCOMPARE(saved.startsWith("\xEF\xBB\xBF"), encoding == BookEncoding::Utf8Bom);
    QCOMPARE(saved.count("\xEF\xBB\xBF"), encoding == BookEncoding::Utf8Bom ? 1 : 0);
    // One line per entry, CR LF, and the line breaks kept inside their cells.
    qsizetype breaksInCells = 0;
    for (const QStringList &row : cells)
        for (const QString &cell : row)
            breaksInCells += cell.count(QLatin1String("\r\n"));
    QCOMPARE(saved.count("\r\n"), cells.size() + breaksInCells);

    AddressBookData again;
    QVERIFY(readAddressBook(path, &again));
    QCOMPARE(again.encoding, encoding);
    QCOMPARE(again.cells, cells);
    QCOMPARE((QList<int>{again.firstCol, again.lastCol, again.emailCol}),
             (QList<int>{book.firstCol, book.lastCol, book.emailCol}));

    // From now on in the program's own form: a second save changes no byte.
    QVERIFY(writeAddressBook(path, again.cells, 0, again.cells.at(0).at(0), &again.encoding));
    QCOMPARE(bytesOf(path), saved);
}

void TestBookExports::import_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Table>("content");
    QTest::addColumn<QStringList>("firstImported");
    QTest::addColumn<int>("previewCols");
    // Into a book of First Name, Last Name, Email, City, Notes and the spare column.
    QTest::newRow("Windows-1252, quoted line breaks, no trailing separator")
        << "desktop-notes-cp1252.csv" << kDesktopNotes
        << QStringList{"Jürgen", "Weiß", "juergen.weiss@example.de", "", "+49 30 1234567", "Zeile 1\r\nZeile 2"} << 7;
    // No name says "first" or "last": only the e-mail column moves.
    QTest::newRow("UTF-8 with its mark, letters outside Latin-1")
        << "webmail-utf8-bom.csv" << kWebmailUtf8
        << QStringList{"Ayşe Öztürk", "Ayşe", "ayse.ozturk@example.com.tr", "Öztürk", "İstanbul", ""} << 6;
    QTest::newRow("LF only, doubled quotes")
        << "sheet-lf-quotes.csv" << kSheetQuotes
        << QStringList{"Robert \"Bob\"", "Lee", "bob@example.org", "Lee & Sons, Ltd.", "", ""} << 6;
    QTest::newRow("one column") << "one-column.csv" << kOneColumn
                                << QStringList{"a@example.test", "", "", "", "", ""} << 6;
}

void TestBookExports::import()
{
    QFETCH(QString, file);
    QFETCH(Table, content);
    QFETCH(QStringList, firstImported);
    QFETCH(int, previewCols);

    const int bookCols = 6;
    FlexGrid preview;
    preview.setFixedRows(1);
    int entries = -1;
    QVERIFY(loadImportPreview(&preview, fixture(file), &entries, bookCols));
    QCOMPARE(entries, content.size() - 1);
    QCOMPARE(preview.Cols(), previewCols);
    QCOMPARE(preview.ColWidth(preview.Cols() - 1), 0);

    // Every file column is in the preview under its name, with its cells.
    const Table cells = preview.cells();
    QList<QHash<QString, QString>> shown = byName(cells);
    for (QHash<QString, QString> &row : shown)
        row.remove(QString()); // padding columns
    QCOMPARE(shown, expectedByName(content));

    const Table rows = importedRows(cells, entries, bookCols);
    QCOMPARE(rows.size(), content.size() - 1);
    QCOMPARE(rows.at(0), firstImported);
}

void TestBookExports::narrowImportGoesToAnyPosition_data()
{
    QTest::addColumn<int>("to");
    for (int to = 0; to < 4; ++to)
        QTest::addRow("to position %d", to + 1) << to;
}

// "Email," and one address into a four-column book: the preview offers all
// four positions, and the address lands in the one chosen.
void TestBookExports::narrowImportGoesToAnyPosition()
{
    QFETCH(int, to);
    QTemporaryDir dir;
    const QString path = dir.filePath("narrow.csv");
    QVERIFY(writeFileAtomic(path, "Email,\r\na@x.test,\r\n"));
    FlexGrid preview;
    preview.setFixedRows(1);
    int entries = 0;
    QVERIFY(loadImportPreview(&preview, path, &entries, 4));
    QCOMPARE(preview.Cols(), 4);
    QCOMPARE(preview.TextMatrix(0, 0), QString("Email"));
    preview.setColPosition(0, to);
    QStringList expected(4);
    expected[to] = QStringLiteral("a@x.test");
    QCOMPARE(importedRows(preview.cells(), entries, 4), Table{expected});
}

void TestBookExports::otherShapesRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder"); // under the test's folder
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<BookEncoding>("encoding");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<Table>("content");
    const auto W = BookEncoding::Cp1252;
    QTest::newRow("unnamed index column first")
        << "dataframe-index.csv" << "" << BookKind::Comma << BookEncoding::Utf8 << ""
        << Table{{"", "Name", "Email", "City"},
                 {"0", "Ann Lee", "ann@example.test", "Köln"},
                 {"1", "Bob Marx", "bob@example.test", "Berlin, Mitte"},
                 {"2", "Zoë Fox", "zoe@example.test", "Zürich"}};
    QTest::newRow("empty lines before the heading")
        << "leading-empty-lines.csv" << "" << BookKind::Comma << W << ""
        << Table{{"First Name", "Last Name", "Email"},
                 {"Ann", "Lee", "ann@example.test"},
                 {"Bob", "Marx", "bob@example.test"},
                 {"Cy", "Weiß", "cy@example.test"}};
    // Two tools' text in one file: written back as UTF-8 with its mark.
    QTest::newRow("Windows-1252 with a UTF-8 line appended")
        << "cp1252-utf8-appended.csv" << "" << BookKind::Comma << BookEncoding::Utf8Bom << ""
        << Table{{"First Name", "Last Name", "Email", "City"},
                 {"Jürgen", "Müller-Lüdenscheidt", "juergen@example.test", "Köln"},
                 {"François", "Lefèvre", "francois@example.test", "Besançon"},
                 {"Zoë", "Lee", "zoe@example.test", "Malmö"}};
    QTest::newRow("UTF-8 with as many Windows-1252 letters")
        << "utf8-cp1252-even.csv" << "" << BookKind::Comma << BookEncoding::Utf8Bom << ""
        << Table{{"First Name", "Last Name", "Email"},
                 {"Åsa", "Öberg", "asa@example.test"},
                 {"Jörg", "Groß", "joerg@example.test"}};
    QTest::newRow("semicolons, a comma in a heading and in a cell")
        << "semicolon-comma-heading.csv" << "" << BookKind::Semicolon << W << ""
        << Table{{"Anrede", "Vorname", "Nachname", "Straße, Nr.", "PLZ", "Ort", "E-Mail"},
                 {"Herr", "Jürgen", "Weiß", "Königsallee 1, Hinterhaus", "40212", "Düsseldorf", "juergen@example.test"},
                 {"Frau", "Anna", "Groß", "Marienplatz 8", "80331", "München", "anna@example.test"},
                 {"Frau", "Chloé", "Lefèvre", "Rue de Lyon 3", "75012", "Paris", "chloe@example.test"}};
    QTest::newRow("separator hint")
        << "sep-hint.csv" << "" << BookKind::Semicolon << W << "sep=;"
        << Table{{"Name", "E-Mail", "Notiz"},
                 {"Jürgen Weiß", "juergen@example.test", "Tür 3, links"},
                 {"Anna Groß", "anna@example.test", ""}};
    QTest::newRow("tab export, a quoted line break and doubled quotes")
        << "sheet-tab-export.txt" << "" << BookKind::Tab << W << ""
        << Table{{"First Name", "Last Name", "Email", "Notes"},
                 {"Ann", "Lee", "ann@example.test", "Line 1\nLine 2"},
                 {"Bob", "O\"Neil", "bob@example.test", "Lee, Jr"},
                 {"Cy", "Fu", "cy@example.test", ""}};
    QTest::newRow("\".txt\" in a folder name")
        << "sheet-lf-quotes.csv" << "notes.txt.d" << BookKind::Comma << W << "" << kSheetQuotes;
}

// Every cell under its heading as a spreadsheet reads it; then one cell
// edited and one entry deleted: the file written keeps the separator, the
// hint and every other cell, and reads back the same.
void TestBookExports::otherShapesRead()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(BookKind, kind);
    QFETCH(BookEncoding, encoding);
    QFETCH(QString, hint);
    QFETCH(Table, content);

    QTemporaryDir dir;
    QVERIFY(folder.isEmpty() || QDir(dir.path()).mkdir(folder));
    const QString path = dir.filePath(folder.isEmpty() ? file : folder + u'/' + file);
    QVERIFY(QFile::copy(fixture(file), path));

    AddressBookData book;
    QVERIFY(readAddressBook(path, &book));
    QCOMPARE(book.kind, kind);
    QCOMPARE(book.encoding, encoding);
    QCOMPARE(book.hint, hint);
    QCOMPARE(book.cols, content.at(0).size() + 1);
    QCOMPARE(book.fileLines, content.size());
    QCOMPARE(byName(book.cells), expectedByName(content));
    QVERIFY(book.emailFound);
    QVERIFY(book.cells.at(1).at(book.emailCol).contains(u'@'));

    Table cells = book.cells;
    cells[1][1] += QStringLiteral("X");
    cells.removeAt(2);
    BookEncoding written = book.encoding;
    QVERIFY(writeAddressBook(path, book.kind, cells, 0, cells.at(0).at(0), &written, book.hint));
    QCOMPARE(written, encoding == BookEncoding::Utf8 ? BookEncoding::Utf8 : encoding);
    const QByteArray saved = bytesOf(path);
    if (!hint.isEmpty())
        QVERIFY(saved.startsWith(hint.toLatin1() + "\r\n"));
    const QByteArray sep = kind == BookKind::Tab ? "\t" : kind == BookKind::Semicolon ? ";" : ",";
    const QString text = encoding == BookEncoding::Cp1252 ? QString::fromLatin1(saved) : QString::fromUtf8(saved);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const qsizetype heading = hint.isEmpty() ? 0 : 1;
    QCOMPARE(lines.at(heading).count(QLatin1String(sep)), book.cols - 1);
    QVERIFY2(!text.contains(u'\u00c3'), qPrintable(text)); // no letter encoded twice

    AddressBookData again;
    QVERIFY(readAddressBook(path, &again));
    QCOMPARE(again.kind, kind);
    QCOMPARE(again.hint, hint);
    QCOMPARE(again.cells, cells);
}

QTEST_MAIN(TestBookExports)
#include "tst_bookexports.moc"
