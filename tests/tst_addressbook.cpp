// Address-book files: line splitting, the reader's column line-up, the writer
// and the round trip between them, new book names, editor and join rules.
#include "platform/codepage.h"
#include "platform/textfile.h"
#include "stores/addressbook.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace qm;

using Table = QList<QStringList>;
// Registering the three enums as metatypes lets QTest::addColumn and QFETCH carry them as
// data-table columns.
Q_DECLARE_METATYPE(qm::BookKind)
Q_DECLARE_METATYPE(qm::BookEncoding)
Q_DECLARE_METATYPE(qm::LineUp)

namespace {

// Decodes the bytes through the code page with fromAnsi, whatever encoding they are in, then
// splits them into lines and parses those. Only the cell table comes back, so callers compare
// cells and ignore column positions, widths and line counts.
Table parseBytes(const QByteArray &bytes, BookKind kind)
{
    return parseAddressBook(splitTextLines(fromAnsi(bytes)), kind).cells;
}

} // namespace

// QTest runs each private slot as a test function. A slot whose name ends in _data fills a table
// of named rows, and the slot of the same name without the suffix runs once per row, reading its
// values with QFETCH.
class TestAddressBook : public QObject
{
    Q_OBJECT

private slots:
    void kindFromPath_data();
    void kindFromPath();
    void splitLine_data();
    void splitLine();
    void roundTrip_data();
    void roundTrip();
    void plainFilesStayByteForByte_data();
    void plainFilesStayByteForByte();
    void sortMarkNotWritten();
    void lineUp_data();
    void lineUp();
    void rowsFillFromColumnZero();
    void quotedLineBreaks_data();
    void quotedLineBreaks();
    void decode_data();
    void decode();
    void writtenEncoding_data();
    void writtenEncoding();
    void writeWhereNoTemporaryFits_data();
    void writeWhereNoTemporaryFits();
    void readFailures();
    void newBookPath_data();
    void newBookPath();
    void editorText_data();
    void editorText();
    void columnLabel_data();
    void columnLabel();
    void join_data();
    void join();
    void readAsSpreadsheets_data();
    void readAsSpreadsheets();
    void widerEntriesAndEmailColumn_data();
    void widerEntriesAndEmailColumn();
    void separatorFromFirstLine_data();
    void separatorFromFirstLine();
    void writtenAsRead_data();
    void writtenAsRead();
    void changeSeen();
    void ownFilesKeepTheirShape_data();
    void ownFilesKeepTheirShape();
    void unsavedPath();
};

void TestAddressBook::kindFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<BookKind>("kind");
    // Only the last extension decides, and it is compared without regard to case. "LIST.TXT" and
    // "book.csv.Txt" give Tab, while "book.txt.csv", a ".txt" inside a folder name and a name with
    // no extension all give Comma.
    QTest::newRow("csv") << "/p/addrbooks/myaddrbk.csv" << BookKind::Comma;
    QTest::newRow("txt") << "/p/addrbooks/list.txt" << BookKind::Tab;
    QTest::newRow("txt upper case") << "/p/addrbooks/LIST.TXT" << BookKind::Tab;
    QTest::newRow("txt inside the name") << "/p/addrbooks/book.txt.csv" << BookKind::Comma;
    QTest::newRow("txt in a folder name") << "/p/old.txtfiles/book.csv" << BookKind::Comma;
    QTest::newRow("txt folder, csv book") << "/p/notes.txt.d/book.csv" << BookKind::Comma;
    QTest::newRow("txt after another extension") << "/p/addrbooks/book.csv.Txt" << BookKind::Tab;
    QTest::newRow("no extension") << "/p/addrbooks/book" << BookKind::Comma;
}

void TestAddressBook::kindFromPath()
{
    QFETCH(QString, path);
    QFETCH(BookKind, kind);
    // This overload judges by the path alone. separatorFromFirstLine checks the overload that also
    // looks at the text.
    QCOMPARE(bookKind(path), kind);
}

void TestAddressBook::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<QStringList>("fields");
    const auto C = BookKind::Comma;
    const auto T = BookKind::Tab;
    // Every row gets back four fields even when the line ends in a separator: the empty field
    // after the last separator is kept as an empty string.
    QTest::newRow("quoted cells") << R"("Ann","Lee","ann@x.org","")" << C
                                  << QStringList{"Ann", "Lee", "ann@x.org", ""};
    QTest::newRow("bare cells") << "Ann,Lee,ann@x.org," << C << QStringList{"Ann", "Lee", "ann@x.org", ""};
    QTest::newRow("comma inside quotes") << R"("Lee, Ann","x, y, z","")" << C
                                         << QStringList{"Lee, Ann", "x, y, z", ""};
    QTest::newRow("doubled quote is one quote") << R"("say ""hi""","")" << C
                                                << QStringList{"say \"hi\"", ""};
    QTest::newRow("only a quote") << R"("""","")" << C << QStringList{"\"", ""};
    // A quote counts as closing only when a separator or the end of the line follows it. In
    // "a"b,c"d"e no quote qualifies, so the cell never closes and the line is split as bare text
    // with its quotes kept, giving two fields.
    QTest::newRow("quotes that close nothing are text") << R"("a"b,c"d"e)" << C << QStringList{"\"a\"b", "c\"d\"e"};
    // In this row the quote after a is followed by x, so it stays text and the comma stays inside
    // the cell. The last quote ends the line, which closes the cell that opened at the start, so
    // the outer quotes are removed and one field remains.
    QTest::newRow("a quote before other text does not close") << R"("a"x,"b")" << C << QStringList{"a\"x,\"b"};
    // A quote after the first character of a bare cell is plain text (b"c"). The last cell of four
    // quotes reads as opener, doubled quote, closer, which leaves one quote.
    QTest::newRow("plain cells, then a mixed one") << R"("a",b"c",d,"""")" << C
                                                   << QStringList{"a", "b\"c\"", "d", "\""};
    QTest::newRow("tab kept inside a cell") << "\"a\tb\",c" << C << QStringList{"a\tb", "c"};
    QTest::newRow("empty cells") << R"("","","")" << C << QStringList{"", "", ""};
    // An empty line yields a single empty field, not an empty list.
    QTest::newRow("empty line") << "" << C << QStringList{""};
    // When a quote opens and nothing closes it, the line falls back to a bare split, so the quote
    // stays at the front of the first field.
    QTest::newRow("unclosed quote") << R"("abc,def)" << C << QStringList{"\"abc", "def"};
    QTest::newRow("semicolons") << R"(Weiß;"Weiß; Söhne GmbH";"")" << BookKind::Semicolon
                                << QStringList{"Weiß", "Weiß; Söhne GmbH", ""};
    // In the semicolon kind a comma is ordinary text.
    QTest::newRow("comma in a semicolon line") << "Maier, Dr.;x" << BookKind::Semicolon
                                               << QStringList{"Maier, Dr.", "x"};
    QTest::newRow("tab kind") << "Ann\tLee\tann@x.org\t" << T << QStringList{"Ann", "Lee", "ann@x.org", ""};
    QTest::newRow("tab kind reads a quoted cell, keeps commas") << "\"Ann\"\tLee, A\t" << T
                                                                << QStringList{"Ann", "Lee, A", ""};
    QTest::newRow("tab kind: doubled quotes") << "Bob\t\"O\"\"Neil\"\t" << T << QStringList{"Bob", "O\"Neil", ""};
    // In the tab kind a quote opens a cell only at its first character. Quotes later in a cell,
    // and a lone trailing quote, stay as text, and commas are never separators.
    QTest::newRow("tab kind: a quote after the start is text") << "Lee \"Jr\"\tx\"\t" << T
                                                               << QStringList{"Lee \"Jr\"", "x\"", ""};
}

void TestAddressBook::splitLine()
{
    QFETCH(QString, line);
    QFETCH(BookKind, kind);
    QFETCH(QStringList, fields);
    QCOMPARE(splitBookLine(line, kind), fields);
}

void TestAddressBook::roundTrip_data()
{
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<Table>("cells");
    const QStringList head{"First Name", "Last Name", "Email", ""};
    // The all-empty middle entry checks that a blank row survives the save and the reread as four
    // empty cells.
    const Table plain{head, {"Ann", "Lee", "ann@x.org", ""}, {"", "", "", ""}, {"Bo", "", "bo@y.net", ""}};
    // These cells hold separators, lone and doubled quotes, and letters outside ASCII that the
    // code page can hold. Their last cell is not empty, so the spare column's content must survive
    // too.
    const Table tricky{head,
                       {"Lee, Ann", "O\"Neil", "\"ann\"@x.org", ""},
                       {"\"", "\"\"", "a,b,\"c\"", ""},
                       {QString::fromUtf8("Zoë"), QString::fromUtf8("Müller €"), "z@x.de", "spare"}};
    // Two rows are added for each kind, named through the printf-style pattern of addRow, so both
    // the comma and the tab writer meet both tables.
    for (auto [kind, name] : {std::pair{BookKind::Comma, "csv"}, std::pair{BookKind::Tab, "tab"}}) {
        QTest::addRow("%s plain", name) << kind << plain;
        QTest::addRow("%s quotes commas code page", name) << kind << tricky;
    }
}

void TestAddressBook::roundTrip()
{
    QFETCH(BookKind, kind);
    QFETCH(Table, cells);
    // Passing column 0 and its own header text as the sort column and sort header changes nothing
    // in the header, so the written bytes reflect the cells alone.
    const QByteArray bytes = formatAddressBook(cells, kind, 0, cells.at(0).at(0));
    QVERIFY(bytes.endsWith("\r\n"));
    // None of these cells holds a line break, so each row must end in exactly one CR LF, the last
    // row included.
    QCOMPARE(bytes.count("\r\n"), cells.size());
    QCOMPARE(parseBytes(bytes, kind), cells);
    // And a second save writes the same bytes.
    QCOMPARE(formatAddressBook(parseBytes(bytes, kind), kind, 0, cells.at(0).at(0)), bytes);
}

void TestAddressBook::plainFilesStayByteForByte_data()
{
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<QByteArray>("file");
    // These files are in the shape the writer itself produces. The comma kind quotes every cell;
    // the tab kind quotes none, even a cell with a quote inside that does not start it. Every row
    // ends in the empty spare cell.
    QTest::newRow("blank book") << BookKind::Comma << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n");
    QTest::newRow("csv entries")
        << BookKind::Comma
        << QByteArray("\"First\",\"Last\",\"Email\",\"Phone\",\"\"\r\n"
                      "\"Ann\",\"Lee, Jr\",\"ann@x.org\",\"\",\"\"\r\n"
                      "\"\",\"\",\"\",\"\",\"\"\r\n"
                      "\"Z\xf6\",\"\",\"z@x.de\",\"+1\",\"\"\r\n");
    QTest::newRow("tab entries") << BookKind::Tab
                                 << QByteArray("First\tLast\tEmail\t\r\n"
                                               "Ann\tLee \"Jr\", Sr\tann@x.org\t\r\n"
                                               "\t\t\t\r\n");
}

void TestAddressBook::plainFilesStayByteForByte()
{
    QFETCH(BookKind, kind);
    QFETCH(QByteArray, file);
    const Table cells = parseBytes(file, kind);
    QCOMPARE(formatAddressBook(cells, kind, 0, cells.at(0).at(0)), file);
}

void TestAddressBook::sortMarkNotWritten()
{
    // The header "v Email" carries a sort mark in front of the column name.
    const Table cells{{"First", "v Email", ""}, {"Ann", "a@x.org", ""}};
    // Naming column 1 as the sorted column and "Email" as its header makes the writer put "Email"
    // where the marked header stands, so the mark never reaches the file.
    QCOMPARE(formatAddressBook(cells, BookKind::Comma, 1, "Email"),
             QByteArray("\"First\",\"Email\",\"\"\r\n\"Ann\",\"a@x.org\",\"\"\r\n"));
    // With column -1 and an empty header no column counts as sorted, so the marked header text is
    // written exactly as it appears in the cells.
    QCOMPARE(formatAddressBook(cells, BookKind::Tab, -1, QString()),
             QByteArray("First\tv Email\t\r\nAnn\ta@x.org\t\r\n"));
}

void TestAddressBook::lineUp_data()
{
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Table>("cells");
    QTest::addColumn<QList<int>>("firstLastEmail");
    QTest::addColumn<bool>("emailFound");
    QTest::addColumn<QList<int>>("widths");
    // kWidthUnset marks a column with no preset width. In these rows the last-name column gets
    // 700, the address column 1300 and the trailing spare column 0; every other column stays
    // unset.
    const int U = kWidthUnset;
    const auto C = BookKind::Comma;

    QTest::newRow("lined up already")
        << C << QStringList{"First,Last,Email,", "Ann,Lee,a@x.org,"}
        << Table{{"First", "Last", "Email", ""}, {"Ann", "Lee", "a@x.org", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, 0};
    // Quoted headings are recognised as well as bare ones. The reader moves the columns so that
    // first name, last name and address sit at 0, 1 and 2, carrying every entry's cells along with
    // them.
    QTest::newRow("Email First Last reordered")
        << C << QStringList{"\"Email\",\"First\",\"Last\",\"\"", "\"a@x.org\",\"Ann\",\"Lee\",\"\""}
        << Table{{"First", "Last", "Email", ""}, {"Ann", "Lee", "a@x.org", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, 0};
    // Without a trailing separator each field names a real column, and the reader appends one
    // empty spare column, so three headings become four columns.
    QTest::newRow("no trailing separator: every field names a column, the spare follows")
        << C << QStringList{"First,Last,Email", "Ann,Lee,a@x.org"}
        << Table{{"First", "Last", "Email", ""}, {"Ann", "Lee", "a@x.org", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, 0};
    // A heading line with no separators gives one column. No first or last name is found (-1); the
    // address column is 0, found through the address in the entry's cell.
    QTest::newRow("header without separators names one column")
        << C << QStringList{"Addresses", "a@x.org"} << Table{{"Addresses", ""}, {"a@x.org", ""}}
        << QList<int>{-1, -1, 0} << true << QList<int>{1300, 0};
    // An empty line and a line of only a blank before the heading are dropped, so the heading
    // becomes row 0.
    QTest::newRow("empty lines before the heading are skipped")
        << C << QStringList{"", " ", "Email", "a@x.org"} << Table{{"Email", ""}, {"a@x.org", ""}}
        << QList<int>{-1, -1, 0} << true << QList<int>{1300, 0};
    // An empty first heading counts as a column of its own, unlike an empty last heading. Five
    // columns result: the four named ones plus the appended spare.
    QTest::newRow("empty first heading names a column")
        << C << QStringList{",Name,Email,City", "0,Ann Lee,a@x.org,Köln"}
        << Table{{"", "Name", "Email", "City", ""}, {"0", "Ann Lee", "a@x.org", "Köln", ""}} << QList<int>{-1, -1, 2}
        << true << QList<int>{U, U, 1300, U, 0};
    // The kind passed in is Comma, yet the leading sep=; line makes the lines split on semicolons.
    // That hint line is not kept as the heading.
    QTest::newRow("separator hint is no heading")
        << BookKind::Comma << QStringList{"sep=;", "Name;Email", "Ann;a@x.org"}
        << Table{{"Name", "Email", ""}, {"Ann", "a@x.org", ""}} << QList<int>{-1, -1, 1} << true
        << QList<int>{U, 1300, 0};
    // An empty last heading is taken as the spare column itself, so no further column is appended
    // and the table stays three wide.
    QTest::newRow("quoted header ending in an empty field keeps it for the spare column")
        << C << QStringList{R"("Email","Name","")", R"("a@x.org","Ann","")"}
        << Table{{"Email", "Name", ""}, {"a@x.org", "Ann", ""}} << QList<int>{-1, -1, 0} << true
        << QList<int>{1300, U, 0};
    // Here First moves in front of Email. With no last-name column found, the address lands at 1
    // rather than 2.
    QTest::newRow("tab-delimited without a trailing TAB")
        << BookKind::Tab << QStringList{"Email\tFirst", "a@x.org\tAnn"}
        << Table{{"First", "Email", ""}, {"Ann", "a@x.org", ""}} << QList<int>{0, -1, 1} << true
        << QList<int>{U, 1300, 0};
    // No heading reads as an address heading, so the column is found by the address in row 2's
    // cell. That column, at 3 in the file, is moved to 2, and Note shifts to 3.
    QTest::newRow("e-mail found by its cells, moved to 2")
        << C << QStringList{"Name,Phone,Note,Mail,", "Ann,1,n,,", "Bo,2,x,bo@y.net,"}
        << Table{{"Name", "Phone", "Mail", "Note", ""}, {"Ann", "1", "", "n", ""}, {"Bo", "2", "bo@y.net", "x", ""}}
        << QList<int>{-1, -1, 2} << true << QList<int>{U, U, 1300, U, 0};
    // Last is read before First and Phone before E-mail. After the line-up the order is first
    // name, last name, address, Phone, spare, with widths U, 700, 1300, U, 0.
    QTest::newRow("Last First E-mail")
        << C << QStringList{"Last name,First name,Phone,E-mail,"}
        << Table{{"First name", "Last name", "E-mail", "Phone", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, U, 0};
    // With no entries the search for an address looks at the heading row itself, which puts the
    // address column at 1. It stays at 1.
    QTest::newRow("header only: e-mail searched in row 0")
        << C << QStringList{"Name,info@x.org,Phone,"} << Table{{"Name", "info@x.org", "Phone", ""}}
        << QList<int>{-1, -1, 1} << true << QList<int>{U, 1300, U, 0};
    // No cell holds an address, so emailFound is false. emailCol falls back to 0, and that column
    // still gets the 1300 width.
    QTest::newRow("no addresses anywhere")
        << C << QStringList{"Name,Phone,", "Ann,12"} << Table{{"Name", "Phone", ""}, {"Ann", "12", ""}}
        << QList<int>{-1, -1, 0} << false << QList<int>{1300, U, 0};
    // A single heading can stand for both first and last name, so both indices are 0. That column
    // gets the last-name width of 700.
    QTest::newRow("one header field sets several")
        << C << QStringList{"First/Last,Email,", "Ann Lee,a@x.org,"}
        << Table{{"First/Last", "Email", ""}, {"Ann Lee", "a@x.org", ""}} << QList<int>{0, 0, 1} << true
        << QList<int>{700, 1300, 0};
    QTest::newRow("tab-delimited")
        << BookKind::Tab << QStringList{"Email\tFirst\tLast\t", "a@x.org\tAnn\tLee\t"}
        << Table{{"First", "Last", "Email", ""}, {"Ann", "Lee", "a@x.org", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, 0};
}

void TestAddressBook::lineUp()
{
    QFETCH(BookKind, kind);
    QFETCH(QStringList, lines);
    QFETCH(Table, cells);
    QFETCH(QList<int>, firstLastEmail);
    QFETCH(bool, emailFound);
    QFETCH(QList<int>, widths);
    // This overload takes ready-split lines. book.cols must equal the width of row 0, which the
    // reader pads every row to.
    const AddressBookData book = parseAddressBook(lines, kind);
    QCOMPARE(book.cells, cells);
    QCOMPARE(book.cols, cells.at(0).size());
    QCOMPARE((QList<int>{book.firstCol, book.lastCol, book.emailCol}), firstLastEmail);
    QCOMPARE(book.emailFound, emailFound);
    QCOMPARE(book.widths, widths);
}

void TestAddressBook::rowsFillFromColumnZero()
{
    const AddressBookData book =
        parseAddressBook({"First,Last,Email,", "Ann", "Bo,Bee,b@x.org,,extra,more", ""}, BookKind::Comma);
    QCOMPARE(book.cells.size(), 4);
    QCOMPARE(book.cols, 7);
    QCOMPARE(book.cells.at(0), (QStringList{"First", "Last", "Email", "", "", "", ""}));
    QCOMPARE(book.cells.at(1), (QStringList{"Ann", "", "", "", "", "", ""}));
    QCOMPARE(book.cells.at(2), (QStringList{"Bo", "Bee", "b@x.org", "", "extra", "more", ""}));
    QCOMPARE(book.cells.at(3), (QStringList{"", "", "", "", "", "", ""}));
    QCOMPARE(book.widths.constLast(), 0);
}

void TestAddressBook::quotedLineBreaks_data()
{
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Table>("cells");
    const auto C = BookKind::Comma;
    // The trailing comma makes the fourth, empty heading the spare column.
    const QString head = "Name,Email,Notes,";

    // A quoted cell still open at the end of a line continues on the next line, joined with a
    // single LF, so four input lines become three entries.
    QTest::newRow("two lines in one cell")
        << C << QStringList{head, "Ann,a@x.org,\"Zeile 1", "Zeile 2\",", "Bo,b@x.org,,"}
        << Table{{"Name", "Email", "Notes", ""}, {"Ann", "a@x.org", "Zeile 1\nZeile 2", ""}, {"Bo", "b@x.org", "", ""}};
    // An empty line inside an open quoted cell adds an empty line to the cell rather than ending
    // the entry.
    QTest::newRow("empty line inside is kept")
        << C << QStringList{head, "Ann,a@x.org,\"a", "", "b\","}
        << Table{{"Name", "Email", "Notes", ""}, {"Ann", "a@x.org", "a\n\nb", ""}};
    // Cells after the closing quote on the continued line belong to the same entry and keep their
    // columns.
    QTest::newRow("cells after the break stay in their entry")
        << C << QStringList{"Name,Notes,Email,", "Ann,\"x", "y\",a@x.org,"}
        << Table{{"Name", "Notes", "Email", ""}, {"Ann", "x\ny", "a@x.org", ""}};
    // A doubled quote right before the line end is an escaped quote, not a closer, so the cell
    // stays open across the break.
    QTest::newRow("doubled quote before the break stays inside")
        << C << QStringList{head, "Ann,a@x.org,\"say \"\"hi\"\"", "bye\","}
        << Table{{"Name", "Email", "Notes", ""}, {"Ann", "a@x.org", "say \"hi\"\nbye", ""}};
    QTest::newRow("comma inside the continued stretch")
        << C << QStringList{head, "Ann,a@x.org,\"one,", "two\","}
        << Table{{"Name", "Email", "Notes", ""}, {"Ann", "a@x.org", "one,\ntwo", ""}};
    // The heading row can span lines too: its first heading holds a line break.
    QTest::newRow("line break in a header name")
        << C << QStringList{"\"Home", "Phone\",Email,", "1,a@x.org,"}
        << Table{{"Home\nPhone", "Email", ""}, {"1", "a@x.org", ""}};
    // A quote that nothing closes leaves its line alone: later entries stay entries.
    QTest::newRow("stray quote never closed")
        << C << QStringList{head, "Ann,a@x.org,\"oops", "Bo,b@x.org,,", "Cy,c@x.org,,"}
        << Table{{"Name", "Email", "Notes", ""},
                 {"Ann", "a@x.org", "\"oops", ""},
                 {"Bo", "b@x.org", "", ""},
                 {"Cy", "c@x.org", "", ""}};
    // Tab-delimited lines read quoted cells as the comma kind does.
    QTest::newRow("tab kind")
        << BookKind::Tab << QStringList{"Name\tNotes\tEmail\t", "Ann\t\"Line 1", "Line 2\"\ta@x.org\t", "Bo\t\tb@x.org\t"}
        << Table{{"Name", "Notes", "Email", ""}, {"Ann", "Line 1\nLine 2", "a@x.org", ""}, {"Bo", "", "b@x.org", ""}};
    QTest::newRow("tab kind, a stray quote closed on a later line")
        << BookKind::Tab << QStringList{"Name\tEmail\t", "\"Ann\ta@x.org\t", "Bo\"\tb@x.org\t"}
        << Table{{"Name", "Email", ""}, {"Ann\ta@x.org\t\nBo", "b@x.org", ""}};
}

void TestAddressBook::quotedLineBreaks()
{
    QFETCH(BookKind, kind);
    QFETCH(QStringList, lines);
    QFETCH(Table, cells);
    const AddressBookData book = parseAddressBook(lines, kind);
    QCOMPARE(book.cells, cells);
    // fileLines equals the number of table rows, so it counts entries after quoted line breaks are
    // joined, not the input lines.
    QCOMPARE(book.fileLines, cells.size());
}

void TestAddressBook::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<BookEncoding>("encoding");
    QTest::addColumn<QString>("text");
    const auto W = BookEncoding::Cp1252;
    const auto U = BookEncoding::Utf8;
    const auto B = BookEncoding::Utf8Bom;
    // Text of only ASCII is reported as the code page, not UTF-8.
    QTest::newRow("plain ASCII") << QByteArray("Email\r\na@x\r\n") << true << W << "Email\r\na@x\r\n";
    QTest::newRow("code page letters") << QByteArray("Z\xf6 \x80") << true << W << QString::fromUtf8("Zö €");
    QTest::newRow("UTF-8 without mark") << QByteArray("\xc3\x96zt\xc3\xbcrk") << true << U
                                        << QString::fromUtf8("Öztürk");
    // A leading UTF-8 mark is dropped from the text and reported as Utf8Bom, even when everything
    // after it is ASCII or nothing follows.
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf\"First Name\"") << true << B << "\"First Name\"";
    QTest::newRow("mark on plain ASCII") << QByteArray("\xef\xbb\xbf" "Email") << true << B << "Email";
    QTest::newRow("only the mark") << QByteArray("\xef\xbb\xbf") << true << B << "";
    QTest::newRow("four-byte sequence") << QByteArray("\xf0\x9f\x98\x80") << true << U << QString::fromUtf8("😀");
    // Both kinds of bytes: each letter read as the tool that wrote it meant
    // it, and the book written back in UTF-8 with its mark.
    QTest::newRow("UTF-8 then a code page byte") << QByteArray("\xc3\xa9\xc3\xa8 \xe9") << true << B
                                                 << QString::fromUtf8("éè é");
    // A tie between the two kinds of letters still counts as mixed and gives Utf8Bom.
    QTest::newRow("as many UTF-8 letters as code page letters") << QByteArray("\xc3\xa9 \xe9") << true << B
                                                                << QString::fromUtf8("é é");
    QTest::newRow("UTF-8 book appended to in the code page")
        << QByteArray("\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82\xc4\x87\r\n\xc3\x85sa\r\nJ\xfcrgen Wei\xdf\r\n") << true
        << B << QString::fromUtf8("Łukasz Żółć\r\nÅsa\r\nJürgen Weiß\r\n");
    QTest::newRow("code page book appended to in UTF-8")
        << QByteArray("J\xfcrgen,M\xfcller-L\xfc" "denscheidt\r\nZo\xc3\xab,Lee\r\n") << true << B
        << QString::fromUtf8("Jürgen,Müller-Lüdenscheidt\r\nZoë,Lee\r\n");
    QTest::newRow("code page letters with the mark") << QByteArray("\xef\xbb\xbf" "J\xfcrgen, \xc3\xa9") << true
                                                      << B << QString::fromUtf8("Jürgen, é");
    QTest::newRow("code page book with one UTF-8 letter")
        << QByteArray("\xc3\xa9 \xe9 \xfc \xdf") << true << B << QString::fromUtf8("é é ü ß");
    // A cut, overlong, surrogate or out-of-range sequence is not valid UTF-8. With no valid
    // sequence present, every byte of these rows is read through the code page.
    QTest::newRow("sequence cut at the end") << QByteArray("ab\xc3") << true << W << QString::fromUtf8("abÃ");
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << true << W << QString::fromUtf8("À¯");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << true << W << QString::fromUtf8("í\u00a0€");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << true << W
                                   << QString::fromUtf8("ô\u0090€€");
    // A UTF-16 or UTF-32 byte-order mark, or a NUL byte even after a UTF-8 mark, makes decoding
    // fail. These rows check only the returned false.
    QTest::newRow("UTF-16 little-endian") << QByteArray("\xff\xfe" "E\0m\0", 6) << false << W << "";
    QTest::newRow("UTF-16 big-endian") << QByteArray("\xfe\xff\0E\0m", 6) << false << W << "";
    QTest::newRow("UTF-32 big-endian") << QByteArray("\0\0\xfe\xff", 4) << false << W << "";
    QTest::newRow("NUL after the mark") << QByteArray("\xef\xbb\xbf" "a\0b", 6) << false << W << "";
}

void TestAddressBook::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(BookEncoding, encoding);
    QFETCH(QString, text);
    // Preset values the decoder must overwrite for success rows to match. On failure the slot
    // returns before comparing them.
    QString got = QStringLiteral("untouched");
    BookEncoding gotEncoding = BookEncoding::Utf8;
    QCOMPARE(decodeBookText(bytes, &got, &gotEncoding), ok);
    if (!ok)
        return;
    QCOMPARE(got, text);
    QCOMPARE(gotEncoding, encoding);
}

void TestAddressBook::writtenEncoding_data()
{
    QTest::addColumn<BookEncoding>("in");
    QTest::addColumn<Table>("cells");
    QTest::addColumn<BookEncoding>("out");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<BookEncoding>("reread"); // how the written file reads back
    const auto W = BookEncoding::Cp1252;
    const auto U = BookEncoding::Utf8;
    const auto B = BookEncoding::Utf8Bom;
    // Each row's table is a header of "Name" plus the spare column and one entry, the entry's
    // first cell built from the given UTF-8 text.
    const auto row = [](const char *cell) { return Table{{"Name", ""}, {QString::fromUtf8(cell), ""}}; };

    QTest::newRow("code page text stays code page")
        << W << row("Zoë €") << W << QByteArray("\"Name\",\"\"\r\n\"Zo\xeb \x80\",\"\"\r\n") << W;
    // A letter the code page cannot hold switches the book from Cp1252 to UTF-8 with the mark, and
    // the mark is written once, at the front.
    QTest::newRow("typed letters outside the code page")
        << W << row("ódź") << B << QByteArray("\xef\xbb\xbf\"Name\",\"\"\r\n\"\xc3\xb3" "d\xc5\xba\",\"\"\r\n") << B;
    QTest::newRow("a character beyond the basic plane")
        << W << row("😀") << B << QByteArray("\xef\xbb\xbf\"Name\",\"\"\r\n\"\xf0\x9f\x98\x80\",\"\"\r\n") << B;
    // The character whose code point equals a code page byte left without a letter is still
    // written as that one byte, so the book stays in the code page.
    QTest::newRow("undefined code page byte fits")
        << W << row("\xc2\x81") << W << QByteArray("\"Name\",\"\"\r\n\"\x81\",\"\"\r\n") << W;
    QTest::newRow("UTF-8 book stays without mark")
        << U << row("İstanbul") << U << QByteArray("\"Name\",\"\"\r\n\"\xc4\xb0stanbul\",\"\"\r\n") << U;
    // Nothing but ASCII left: the same bytes in either encoding.
    QTest::newRow("UTF-8 book of plain letters")
        << U << row("Ann") << U << QByteArray("\"Name\",\"\"\r\n\"Ann\",\"\"\r\n") << W;
    QTest::newRow("mark kept on plain letters")
        << B << row("Ann") << B << QByteArray("\xef\xbb\xbf\"Name\",\"\"\r\n\"Ann\",\"\"\r\n") << B;
}

void TestAddressBook::writtenEncoding()
{
    QFETCH(BookEncoding, in);
    QFETCH(Table, cells);
    QFETCH(BookEncoding, out);
    QFETCH(QByteArray, bytes);
    QFETCH(BookEncoding, reread);

    BookEncoding encoding = in;
    // The encoding goes in by pointer as the book's current one and comes back as the one the
    // bytes were written in.
    QCOMPARE(formatAddressBook(cells, BookKind::Comma, 0, "Name", &encoding), bytes);
    QCOMPARE(encoding, out);
    // The mark, when there is one, only at the very start.
    QCOMPARE(bytes.count("\xef\xbb\xbf"), out == BookEncoding::Utf8Bom ? 1 : 0);

    // Through the file and back: the same cells, and a second save writes
    // the same bytes.
    QTemporaryDir dir;
    // The ".csv" name keeps the written book in the comma kind, the same as the bytes formatted
    // above.
    const QString path = dir.filePath("book.csv");
    encoding = in;
    QVERIFY(writeAddressBook(path, cells, 0, "Name", &encoding));
    QCOMPARE(encoding, out);
    AddressBookData book;
    QVERIFY(readAddressBook(path, &book));
    QCOMPARE(book.cells, cells);
    QCOMPARE(book.encoding, reread);
    // Formatting again with the reread encoding must give the first bytes: the encoding read from
    // the file must lead back to the same file.
    QCOMPARE(formatAddressBook(book.cells, BookKind::Comma, 0, "Name", &book.encoding), bytes);
}

void TestAddressBook::writeWhereNoTemporaryFits_data()
{
    QTest::addColumn<bool>("longName");
    QTest::addColumn<bool>("bookExists");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("inPlace");
    // A normal name leaves room for the temporary file beside it, so an existing book is replaced
    // by a new file rather than rewritten.
    QTest::newRow("folder takes the temporary file") << false << true << true << false;
    QTest::newRow("new book, folder takes the temporary file") << false << false << true << false;
    // An existing book whose name already fills the length limit is written into the same file.
    QTest::newRow("no temporary file fits: the book is written in place") << true << true << true << true;
    // A new book of such a name is written too (given its name at once, or
    // written straight).
    QTest::newRow("no temporary file fits, new book") << true << false << true << false;
}

void TestAddressBook::writeWhereNoTemporaryFits()
{
    QFETCH(bool, longName);
    QFETCH(bool, bookExists);
    QFETCH(bool, written);
    QFETCH(bool, inPlace);

    // Tests run as root, where permission bits stop no write. A book name at
    // the folder's name-length limit leaves no room for the temporary file's
    // longer name beside it, which fails for root as for anyone.
    QTemporaryDir dir;
    // pathconf with _PC_NAME_MAX gives the longest file name the folder accepts.
    const qsizetype limit = pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    // The limit must exceed 10 so the long name below has a positive number of b's.
    QVERIFY(limit > 10);
    // limit - 4 letters plus the four of ".csv" make a name of exactly the limit; with a limit of
    // 255 that is 251 b's and ".csv". Any longer temporary name beside it is rejected.
    const QString name = longName ? QString(limit - 4, u'b') + QStringLiteral(".csv") : QStringLiteral("book.csv");
    const QString path = dir.filePath(name);
    const QByteArray old = "\"Name\",\"\"\r\n\"Old\",\"\"\r\n";
    if (bookExists)
        QVERIFY(writeFileAtomic(path, old));
    // Zeroed, so the inode comparison has defined values even when no stat call fills it.
    struct stat before {};
    if (bookExists)
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

    const Table cells{{"Name", ""}, {"New entry", ""}, {"Second", ""}};
    QCOMPARE(writeAddressBook(path, cells, 0, "Name"), written);
    QFile f(path);
    if (!written) {
        QCOMPARE(f.exists(), bookExists);
        return;
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), formatAddressBook(cells, BookKind::Comma, 0, "Name"));
    if (bookExists) {
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        // An unchanged inode means the bytes went into the existing file. A new inode means
        // another file took the book's name.
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
    }
    // QDir::Hidden is included so a temporary file whose name starts with a dot would also be
    // counted.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left behind
}

void TestAddressBook::readFailures()
{
    QTemporaryDir dir;
    AddressBookData book;
    // 7 is a marker: a failed read must leave the book untouched, so cols still reads 7
    // afterwards.
    book.cols = 7;
    QVERIFY(!readAddressBook(dir.filePath("missing.csv"), &book));
    QFile empty(dir.filePath("empty.csv"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file counts as a failed read, the same as a missing one.
    QVERIFY(!readAddressBook(empty.fileName(), &book));
    QCOMPARE(book.cols, 7);

    // The kind follows the lines: a ".csv" book of TAB-separated lines is
    // read and written tab-delimited.
    QVERIFY(writeFileAtomic(dir.filePath("book.txt.csv"), "First\tLast\tEmail\t\r\nA, B\tC\ta@x.org\t\r\n"));
    QVERIFY(readAddressBook(dir.filePath("book.txt.csv"), &book));
    QCOMPARE(book.kind, BookKind::Tab);
    QCOMPARE(book.cells.at(1), (QStringList{"A, B", "C", "a@x.org", ""}));
    // This overload takes the kind as an argument, so the book goes back tab-delimited under a
    // ".csv" name, byte for byte as it was.
    QVERIFY(writeAddressBook(dir.filePath("book.txt.csv"), book.kind, book.cells, 0, "First"));
    QFile back(dir.filePath("book.txt.csv"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("First\tLast\tEmail\t\r\nA, B\tC\ta@x.org\t\r\n"));

    // Not 8-bit text: nothing read, the book left as it was.
    book.cols = 7;
    // The file opens with a UTF-16 little-endian mark, which decodeBookText rejects.
    QVERIFY(writeFileAtomic(dir.filePath("wide.csv"), QByteArray("\xff\xfe\"\0E\0\"\0,\0", 10)));
    QVERIFY(!readAddressBook(dir.filePath("wide.csv"), &book));
    QCOMPARE(book.cols, 7);
    // A folder or a missing folder cannot be written.
    QVERIFY(!writeAddressBook(dir.path(), book.cells, 0, "First"));
    QVERIFY(!writeAddressBook(dir.filePath("missing/book.csv"), book.cells, 0, "First"));
}

void TestAddressBook::newBookPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    // The typed name is trimmed and placed in the addrbooks folder under the base path, with
    // ".csv" added.
    QTest::newRow("blanks around") << " friends " << "/p/addrbooks/friends.csv";
    QTest::newRow("extension kept in any case") << "Friends.CSV" << "/p/addrbooks/Friends.CSV";
    // Only ".csv", in any case, counts as present; a ".txt" name gets ".csv" after it.
    QTest::newRow("txt gets csv too") << "list.txt" << "/p/addrbooks/list.txt.csv";
    QTest::newRow("inner blank kept") << "my friends" << "/p/addrbooks/my friends.csv";
    // An empty name after trimming, "..", any slash or backslash, an absolute path or a wildcard
    // gives an empty path, which callers take as refusal.
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("parent") << ".." << "";
    QTest::newRow("parent path") << "../quillcfg" << "";
    QTest::newRow("sub folder") << "a/b" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("absolute") << "/etc/x" << "";
    QTest::newRow("wildcard") << "a*" << "";
}

void TestAddressBook::newBookPath()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QCOMPARE(newAddressBookPath("/p/", typed), path);
}

void TestAddressBook::editorText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("before"); // the cell before the change
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "ann@x.org" << "ann@x.or" << "ann@x.org";
    // Without a line break or TAB in the cell before, the typed text is cut at the first CR, LF or
    // TAB, whichever comes first; "\nx" leaves nothing.
    QTest::newRow("CR LF") << "one\r\ntwo" << "" << "one";
    QTest::newRow("LF") << "one\ntwo" << "one" << "one";
    QTest::newRow("TAB") << "one\ttwo" << "" << "one";
    QTest::newRow("TAB after the line break") << "a b\nc\td" << "" << "a b";
    QTest::newRow("line break first") << "\nx" << "" << "";
    // When the cell already held a line break, typed line breaks are kept.
    QTest::newRow("a cell of several lines keeps them") << "Storgata 1\nOslo\r\nNOx" << "Storgata 1\nOslo\r\nNO"
                                                        << "Storgata 1\nOslo\r\nNOx";
    // A cell that held line breaks but no TAB still loses the typed text from its first TAB on.
    QTest::newRow("a cell of several lines still loses a TAB") << "a\nb\tc" << "a\nb" << "a\nb";
    // When the cell already held a TAB, typed TABs are kept.
    QTest::newRow("a cell with a TAB keeps it") << "a\tbc" << "a\tb" << "a\tbc";
}

void TestAddressBook::editorText()
{
    QFETCH(QString, typed);
    QFETCH(QString, before);
    QFETCH(QString, cell);
    QCOMPARE(editorCellText(typed, before), cell);
}

void TestAddressBook::columnLabel_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << "Email" << "Email :";
    // A leading "v " is removed first, then a leading "^ ", and " :" is appended.
    QTest::newRow("ascending") << "^ Email" << "Email :";
    QTest::newRow("descending") << "v Email" << "Email :";
    // A header that starts with "v " of its own loses those two characters as if they were a mark.
    QTest::newRow("own name starting v") << "v Card" << "Card :";
    QTest::newRow("both marks") << "v ^ Name" << "Name :";
    // With "^ " first, only that mark goes, because "v " is looked for before it and is not yet at
    // the front.
    QTest::newRow("marks the other way round") << "^ v Name" << "v Name :";
    // An empty header still gets the suffix, giving " :".
    QTest::newRow("empty") << "" << " :";
}

void TestAddressBook::columnLabel()
{
    QFETCH(QString, header);
    QFETCH(QString, label);
    QCOMPARE(editorColumnLabel(header), label);
}

void TestAddressBook::join_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty field") << "" << "b@x" << "b@x";
    // A new address is appended after a comma with no blank.
    QTest::newRow("appended without blank") << "a@x" << "b@x" << "a@x,b@x";
    QTest::newRow("already there") << "a@x,b@x" << "b@x" << "a@x,b@x";
    // The address counts as present when it stands as a whole entry of the field: split by commas,
    // semicolons or blanks, or inside angle brackets after a name.
    QTest::newRow("already there with blanks") << "a@x, b@x ;c@x" << "b@x" << "a@x, b@x ;c@x";
    QTest::newRow("already there with a name") << "Bo <b@x>" << "b@x" << "Bo <b@x>";
    // An address that only ends another, longer address does not count as present, so it is
    // appended.
    QTest::newRow("longer address is another one") << "joann@x" << "ann@x" << "joann@x,ann@x";
    // The comparison is case-sensitive, so a difference only in case adds the address again.
    QTest::newRow("case counts") << "Ann@x" << "ann@x" << "Ann@x,ann@x";
    // An empty address leaves the field as it was, and an empty field takes the address as it is.
    QTest::newRow("empty address") << "a@x" << "" << "a@x";
    QTest::newRow("empty address, empty field") << "" << "" << "";
}

void TestAddressBook::join()
{
    QFETCH(QString, field);
    QFETCH(QString, address);
    QFETCH(QString, result);
    QCOMPARE(joinAddress(field, address), result);
}

// Whole texts read record by record: csv-spectrum's cases, then lists as
// people and other programs really write them.
void TestAddressBook::readAsSpreadsheets_data()
{
    // bookRecords returns the raw records without line-up: no column moves, no padding and no
    // spare column, so rows may differ in width.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Table>("records");
    const Table abc{{"a", "b", "c"}, {"1", "2", "3"}};
    QTest::newRow("simple") << "a,b,c\n1,2,3\n" << abc;
    QTest::newRow("simple, CR LF") << "a,b,c\r\n1,2,3\r\n" << abc;
    // A final line with no line end is still a record.
    QTest::newRow("no final line end") << "a,b,c\r\n1,2,3" << abc;
    QTest::newRow("comma in quotes")
        << "first,last,address,city,zip\nJohn,Doe,120 any st.,\"Anytown, WW\",08123\n"
        << Table{{"first", "last", "address", "city", "zip"}, {"John", "Doe", "120 any st.", "Anytown, WW", "08123"}};
    QTest::newRow("empty quoted cells") << "a,b,c\n1,\"\",\"\"\n2,3,4\n"
                                        << Table{{"a", "b", "c"}, {"1", "", ""}, {"2", "3", "4"}};
    QTest::newRow("empty quoted cells, CR LF") << "a,b,c\r\n1,\"\",\"\"\r\n2,3,4\r\n"
                                               << Table{{"a", "b", "c"}, {"1", "", ""}, {"2", "3", "4"}};
    QTest::newRow("escaped quotes") << "a,b\n1,\"ha \"\"ha\"\" ha\"\n3,4\n"
                                    << Table{{"a", "b"}, {"1", "ha \"ha\" ha"}, {"3", "4"}};
    QTest::newRow("json") << "key,val\n1,\"{\"\"type\"\": \"\"Point\"\", \"\"coordinates\"\": [102.0, 0.5]}\"\n"
                          << Table{{"key", "val"}, {"1", "{\"type\": \"Point\", \"coordinates\": [102.0, 0.5]}"}};
    QTest::newRow("newlines") << "a,b,c\n1,2,3\n\"Once upon \na time\",5,6\n7,8,9\n"
                              << Table{{"a", "b", "c"}, {"1", "2", "3"}, {"Once upon \na time", "5", "6"}, {"7", "8", "9"}};
    // A line break inside quotes is kept exactly as in the text, CR LF included. This differs from
    // the line-list reader, which joins lines with LF.
    QTest::newRow("newlines, CR LF")
        << "a,b,c\r\n1,2,3\r\n\"Once upon \r\na time\",5,6\r\n7,8,9\r\n"
        << Table{{"a", "b", "c"}, {"1", "2", "3"}, {"Once upon \r\na time", "5", "6"}, {"7", "8", "9"}};
    QTest::newRow("quotes and newlines") << "a,b\n1,\"ha \n\"\"ha\"\" \nha\"\n3,4\n"
                                         << Table{{"a", "b"}, {"1", "ha \n\"ha\" \nha"}, {"3", "4"}};
    QTest::newRow("UTF-8") << QString::fromUtf8("a,b,c\n1,2,3\n4,5,ʤ\n")
                           << Table{{"a", "b", "c"}, {"1", "2", "3"}, {"4", "5", QString::fromUtf8("ʤ")}};
    QTest::newRow("bare quote in an unquoted cell")
        << QString::fromUtf8("place,at\nSFO,37°36'37.8\"N 122°22'29.4\"W\n")
        << Table{{"place", "at"}, {"SFO", QString::fromUtf8("37°36'37.8\"N 122°22'29.4\"W")}};
    // The quote after O is followed by N, so it is text; only the last quote, followed by the
    // comma, closes the cell.
    QTest::newRow("quote inside a quoted cell, not doubled")
        << "\"Bob\",\"O\"Neil\",\"bob@x.test\",\"\"\n" << Table{{"Bob", "O\"Neil", "bob@x.test", ""}};
    // The quote after "Lee," is followed by a letter and does not close, so the second cell runs
    // on through the comma to the next quote that a comma follows. The entry has three cells, and
    // the next line is unaffected.
    QTest::newRow("stray quote before a comma inside a cell")
        << "\"Ann\",\"Lee,\"ann@x.test\",\"\"\n\"Cy\",\"Fu\",\"cy@x.test\",\"\"\n"
        << Table{{"Ann", "Lee,\"ann@x.test", ""}, {"Cy", "Fu", "cy@x.test", ""}};
    // The quote opens but nothing closes it anywhere, so that line is split bare with the quote
    // kept, and the next line stays a record of its own.
    QTest::newRow("opening quote that nothing closes")
        << "Ann,\"Lee,ann@x.test\nBo,Fu,bo@x.test\n" << Table{{"Ann", "\"Lee", "ann@x.test"}, {"Bo", "Fu", "bo@x.test"}};
    // Here a quote followed by a comma on the next line closes the cell, so the cell spans the
    // line break and the two lines make one record.
    QTest::newRow("opening quote closed on a later line")
        << "Ann,\"Lee,ann@x.test\n\"Bo\",Fu\n" << Table{{"Ann", "Lee,ann@x.test\n\"Bo", "Fu"}};
    // A quote after a blank is not at the start of the cell, so it opens nothing and the comma
    // inside splits.
    QTest::newRow("quote after a blank opens nothing") << "Ann, \"Lee, Jr\"\n" << Table{{"Ann", " \"Lee", " Jr\""}};
    // A lone CR ends a line as LF and CR LF do.
    QTest::newRow("lone CR ends a line") << "a,b\r1,2\r" << Table{{"a", "b"}, {"1", "2"}};
    // An empty line gives a record of one empty cell rather than being skipped.
    QTest::newRow("empty line is an empty record") << "a,b\r\n\r\n1,2\r\n" << Table{{"a", "b"}, {""}, {"1", "2"}};
    QTest::newRow("quoted empty cell at the end of the text") << "a,\"\"" << Table{{"a", ""}};
    // A lone quote at the end of the text never closes, so it stays as the cell's text.
    QTest::newRow("a lone quote at the end") << "a,\"" << Table{{"a", "\""}};
}

void TestAddressBook::readAsSpreadsheets()
{
    QFETCH(QString, text);
    QFETCH(Table, records);
    QCOMPARE(bookRecords(text, BookKind::Comma), records);
    // The same with ";" for "," where no cell holds either.
    const bool plain = std::none_of(records.cbegin(), records.cend(), [](const QStringList &r) {
        return r.join(QString()).contains(u',') || r.join(QString()).contains(u';');
    });
    if (plain)
        QCOMPARE(bookRecords(QString(text).replace(u',', u';'), BookKind::Semicolon), records);
}

void TestAddressBook::widerEntriesAndEmailColumn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineUp>("how");
    QTest::addColumn<Table>("cells");
    QTest::addColumn<int>("emailCol");
    QTest::addColumn<QList<int>>("widths");
    const int U = kWidthUnset;
    // Two non-empty fields past the three headings add two columns with empty headings, then the
    // spare is appended: six columns. Shorter entries are padded.
    QTest::newRow("fields past the header get columns of their own")
        << "First,Last,Email\r\nAnn,Lee,ann@x.test,Mobile 0170 555,Berlin\r\nBob,Marx,bob@x.test\r\n" << LineUp::Book
        << Table{{"First", "Last", "Email", "", "", ""},
                 {"Ann", "Lee", "ann@x.test", "Mobile 0170 555", "Berlin", ""},
                 {"Bob", "Marx", "bob@x.test", "", "", ""}}
        << 2 << QList<int>{U, 700, 1300, U, U, 0};
    // The heading row ends in the empty spare heading, so a value in that column of an entry does
    // not widen the table; it stays in the spare column.
    QTest::newRow("the program's own spare column stays the spare column")
        << "\"First\",\"Email\",\"\"\r\n\"Ann\",\"a@x.test\",\"hidden\"\r\n" << LineUp::Book
        << Table{{"First", "Email", ""}, {"Ann", "a@x.test", "hidden"}} << 1 << QList<int>{U, 1300, 0};
    // Empty fields past the headings add no columns.
    QTest::newRow("empty fields past the header add nothing")
        << "First,Email\r\nAnn,a@x.test,,,\r\n" << LineUp::Book << Table{{"First", "Email", ""}, {"Ann", "a@x.test", ""}}
        << 1 << QList<int>{U, 1300, 0};
    const QString google = "Name,Given Name,Family Name,E-mail 1 - Type,E-mail 1 - Value\r\n"
                           "Ann Lee,Ann,Lee,* Home,ann@x.test\r\nBo Fu,Bo,Fu,* Work,\r\n";
    // The column whose cells hold an address is chosen over the type column that comes first and
    // also names an address. It moves to 2, pushing the next heading to 3 and the type column to
    // 4. No 700 width appears in the widths, so no column here is taken as the last name.
    const Table googleCells{{"Name", "Given Name", "E-mail 1 - Value", "Family Name", "E-mail 1 - Type", ""},
                            {"Ann Lee", "Ann", "ann@x.test", "Lee", "* Home", ""},
                            {"Bo Fu", "Bo", "", "Fu", "* Work", ""}};
    QTest::newRow("type column before the address column") << google << LineUp::Book << googleCells << 2
                                                           << QList<int>{U, U, 1300, U, U, 0};
    // Import line-up reorders the columns as Book does but leaves every width unset except the
    // spare column's 0.
    QTest::newRow("type column before the address column, import") << google << LineUp::Import << googleCells << 2
                                                                   << QList<int>{U, U, U, U, U, 0};
    // When no cell holds an address, the first heading that names one is taken, here the type
    // column at 1, and it gets the 1300 width.
    QTest::newRow("no e-mail column holds an address: the first named")
        << "Name,Email Type,Email\r\nAnn,Home,\r\n" << LineUp::Book
        << Table{{"Name", "Email Type", "Email", ""}, {"Ann", "Home", "", ""}} << 1 << QList<int>{U, 1300, U, 0};
}

void TestAddressBook::widerEntriesAndEmailColumn()
{
    QFETCH(QString, text);
    QFETCH(LineUp, how);
    QFETCH(Table, cells);
    QFETCH(int, emailCol);
    QFETCH(QList<int>, widths);
    const AddressBookData book = parseAddressBook(text, BookKind::Comma, how);
    QCOMPARE(book.cells, cells);
    QCOMPARE(book.cols, cells.at(0).size());
    QCOMPARE(book.emailCol, emailCol);
    QCOMPARE(book.widths, widths);
}

void TestAddressBook::separatorFromFirstLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<BookKind>("kind");
    // A line of semicolons and no comma gives Semicolon, and the comma in the later line does not
    // change that.
    QTest::newRow("semicolons") << "/b/de.csv" << "Vorname;Nachname;E-Mail-Adresse\r\nA;B,C;x\r\n" << BookKind::Semicolon;
    // With one semicolon and one comma in the first line, Comma wins.
    QTest::newRow("commas and semicolons") << "/b/a.csv" << "Name;Title,Email\r\n" << BookKind::Comma;
    // Only the first line is weighed: a semicolon in a later line is ignored.
    QTest::newRow("semicolon in a later line only") << "/b/a.csv" << "Name,Email\r\nA;B,x\r\n" << BookKind::Comma;
    // One TAB and one semicolon give neither kind; a ".csv" path then gives Comma.
    QTest::newRow("tab and semicolon") << "/b/a.csv" << "Name\tE;mail\r\n" << BookKind::Comma;
    QTest::newRow("tab-delimited path, \";\" lines") << "/b/a.txt" << "Name;Email\r\n" << BookKind::Semicolon;
    // One column and no separator in the first line: a ".txt" path gives Tab, as the path alone
    // would.
    QTest::newRow("tab-delimited path, one column") << "/b/a.txt" << "Name\r\nAnn, Lee\r\n" << BookKind::Tab;
    QTest::newRow("one column") << "/b/a.csv" << "Email\r\na;b\r\n" << BookKind::Comma;
    // Three semicolons against one comma in the heading gives Semicolon, so a comma inside a
    // heading or a cell does not turn the book into Comma.
    QTest::newRow("\";\" list with a comma in a heading and a cell")
        << "/b/de.csv"
        << "Anrede;Vorname;Stra\u00dfe, Nr.;E-Mail\r\nHerr;J\u00fcrgen;K\u00f6nigsallee 1, Hinterhaus;j@x.test\r\n"
        << BookKind::Semicolon;
    QTest::newRow("\";\" list, the comma in every line")
        << "/b/de.csv" << "Name;Ort, Land;E-Mail\r\nAnn;Bonn, DE;a@x.test\r\nBo;Wien, AT;b@x.test\r\n"
        << BookKind::Semicolon;
    // TAB-separated lines override the ".csv" extension, and comma-separated lines override
    // ".txt".
    QTest::newRow("TAB lines in a .csv book") << "/b/a.csv" << "Name\tEmail\t\r\nLee, Ann\ta@x.test\t\r\n"
                                             << BookKind::Tab;
    QTest::newRow("comma lines in a .txt book") << "/b/a.txt" << "Name,Email,\r\nAnn,a@x.test,\r\n" << BookKind::Comma;
    QTest::newRow("hint") << "/b/a.csv" << "sep=;\r\nName,Title;Email\r\n" << BookKind::Semicolon;
    // A sep= first line decides the kind before anything else; it is matched without regard to
    // case, and a TAB after it gives Tab.
    QTest::newRow("TAB hint in a .csv book") << "/b/a.csv" << "SEP=\t\nName,Email\n" << BookKind::Tab;
    // A hint naming a character with no kind of its own is ignored, and the heading decides.
    QTest::newRow("no hint for another character") << "/b/a.csv" << "sep=|\r\nName,Email\r\n" << BookKind::Comma;
    QTest::newRow("empty lines before a \";\" heading") << "/b/a.csv" << "\r\n\r\nName;Email\r\nAnn;a@x\r\n"
                                                       << BookKind::Semicolon;
    // Semicolons and TABs inside quoted cells of later lines do not sway the choice made from the
    // first line.
    QTest::newRow("the program's own comma book, \";\" and TAB in cells")
        << "/b/a.csv" << "\"Name\",\"Notes\",\"\"\r\n\"Ann\",\"a;b;c\",\"\"\r\n\"Bo\",\"x\ty\",\"\"\r\n" << BookKind::Comma;
    QTest::newRow("the program's own tab book, commas in cells")
        << "/b/a.txt" << "Name\tNotes\t\r\nAnn\ta, b, c\t\r\nBo\tx, y\t\r\n" << BookKind::Tab;
}

void TestAddressBook::separatorFromFirstLine()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(BookKind, kind);
    QCOMPARE(bookKind(path, text), kind);
}

void TestAddressBook::writtenAsRead_data()
{
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<Table>("cells");
    QTest::addColumn<QByteArray>("bytes");
    // The writer keeps line breaks inside a quoted cell raw, LF and CR LF alike; the reader must
    // then rebuild the same cell.
    QTest::newRow("line breaks inside the quotes")
        << BookKind::Comma << Table{{"Name", "Address", ""}, {"Kari", "Storgata 1\nOslo 0155\r\nNO", ""}}
        << QByteArray("\"Name\",\"Address\",\"\"\r\n\"Kari\",\"Storgata 1\nOslo 0155\r\nNO\",\"\"\r\n");
    // The semicolon kind quotes every cell like the comma kind, doubles quotes, and writes letters
    // the code page holds as single bytes.
    QTest::newRow("semicolons")
        << BookKind::Semicolon
        << Table{{"Vorname", "Firma", ""}, {QString::fromUtf8("Jürgen"), QString::fromUtf8("Weiß; Söhne \"GmbH\""), ""}}
        << QByteArray("\"Vorname\";\"Firma\";\"\"\r\n\"J\xfcrgen\";\"Wei\xdf; S\xf6hne \"\"GmbH\"\"\";\"\"\r\n");
    // The tab writer quotes a cell only when it holds a TAB or a line break, or starts with a
    // quote; inside those quotes, quotes are doubled.
    QTest::newRow("tab kind: a cell holding a TAB or a line break is quoted")
        << BookKind::Tab << Table{{"Name", "Address", ""}, {"Kari", "Storgata 1\r\nOslo\tN\nO", ""}}
        << QByteArray("Name\tAddress\t\r\nKari\t\"Storgata 1\r\nOslo\tN\nO\"\t\r\n");
    // A quote that does not start the cell is written bare, which the tab reader then takes as
    // text.
    QTest::newRow("tab kind: a cell starting with a quote is quoted")
        << BookKind::Tab << Table{{"Name", "Nick", ""}, {"Bob", "\"Bobby\" B", ""}, {"Cy", "C \"Cy\"", ""}}
        << QByteArray("Name\tNick\t\r\nBob\t\"\"\"Bobby\"\" B\"\t\r\nCy\tC \"Cy\"\t\r\n");
}

void TestAddressBook::writtenAsRead()
{
    QFETCH(BookKind, kind);
    QFETCH(Table, cells);
    QFETCH(QByteArray, bytes);
    QCOMPARE(formatAddressBook(cells, kind, 0, cells.at(0).at(0)), bytes);
    // This overload parses the whole decoded text, so a cell's line break comes back as written,
    // CR LF included.
    const AddressBookData back = parseAddressBook(fromAnsi(bytes), kind);
    QCOMPARE(back.cells, cells);
    QCOMPARE(back.fileLines, cells.size());
}

void TestAddressBook::changeSeen()
{
    const Table opened{{"First", "Email", ""}, {"Ann", "a@x.test", ""}, {"Bo", "b@x.test", ""}};
    // Passing -1 and an empty header means no sorted column; an unchanged table then counts as
    // unchanged.
    QVERIFY(!bookRowsChanged(opened, 0, "First", opened));
    QVERIFY(!bookRowsChanged(opened, -1, QString(), opened));
    Table sortedMark = opened;
    sortedMark[0][1] = QStringLiteral("^ Email");
    // The marked header counts as unchanged when the header text passed in equals the header
    // without its mark.
    QVERIFY(!bookRowsChanged(sortedMark, 1, "Email", opened)); // the mark alone is no change
    Table edited = opened;
    edited[2][0] = QStringLiteral("Bob");
    QVERIFY(bookRowsChanged(edited, 0, "First", opened));
    const Table sorted{opened.at(0), opened.at(2), opened.at(1)};
    // The same rows in another order count as a change, so a sort alone marks the book changed.
    QVERIFY(bookRowsChanged(sorted, 0, "First", opened));
    // One row fewer or one more, even an empty one, counts as a change.
    QVERIFY(bookRowsChanged(opened.mid(0, 2), 0, "First", opened));
    QVERIFY(bookRowsChanged(opened + Table{{"", "", ""}}, 0, "First", opened));
    // Passing "Mail" as column 1's header, while the table holds "Email", counts as a change.
    QVERIFY(bookRowsChanged(opened, 1, "Mail", opened)); // a header that reads otherwise

    // Another program's write shows in the size or in the time.
    QTemporaryDir dir;
    const QString path = dir.filePath("book.csv");
    QVERIFY(writeFileAtomic(path, "\"First\",\"\"\r\n"));
    // The stamp keeps the file's size and modification time.
    const BookStamp stamp = bookStamp(path);
    QVERIFY(stamp.size > 0);
    QVERIFY(!changedOnDisk(path, stamp));
    // The new content is longer, so the size alone shows the change.
    QVERIFY(writeFileAtomic(path, "\"First\",\"\",\"\"\r\n"));
    QVERIFY(changedOnDisk(path, stamp));
    // "Frist" has the same length as the old text, so the size does not change.
    QVERIFY(writeFileAtomic(path, "\"Frist\",\"\"\r\n"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The time is set 5 seconds before the stamp's time. An earlier time must show the change too,
    // and the gap does not rest on how finely the file system records times.
    QVERIFY(f.setFileTime(stamp.modified.addSecs(-5), QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(changedOnDisk(path, stamp));
    // Gone, or a folder now: no file another program wrote.
    QVERIFY(QFile::remove(path));
    // Once the file is gone, or its name is a folder, changedOnDisk reports no change.
    QVERIFY(!changedOnDisk(path, stamp));
    QVERIFY(QDir(dir.path()).mkdir("book.csv"));
    QVERIFY(!changedOnDisk(path, stamp));
}

// Books as the program writes them, read from a file and written back
// unchanged: the same kind, the same bytes.
void TestAddressBook::ownFilesKeepTheirShape_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("blank book") << "blank.csv" << BookKind::Comma
                                << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n");
    QTest::newRow("comma book") << "myaddrbk.csv" << BookKind::Comma
                                << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n"
                                              "\"Ann\",\"Lee; Jr\",\"a@x.org\",\"\"\r\n"
                                              "\"\",\"\",\"\",\"\"\r\n"
                                              "\"Z\xf6\",\"O\"\"Neil\",\"z@x.de\",\"\"\r\n");
    QTest::newRow("UTF-8 book") << "utf8.csv" << BookKind::Comma
                                << QByteArray("\xef\xbb\xbf\"Name\",\"Email\",\"\"\r\n\"\xc5\x81ukasz\",\"l@x.pl\",\"\"\r\n");
    QTest::newRow("tab book") << "list.txt" << BookKind::Tab
                              << QByteArray("First\tLast\tEmail\t\r\n"
                                            "Ann\tLee, Jr\tann@x.org\t\r\n"
                                            "Bo\tO\"Neil\tbo@x.org\t\r\n"
                                            "\t\t\t\r\n");
    QTest::newRow("one entry") << "one.csv" << BookKind::Comma
                               << QByteArray("\"Email\",\"\"\r\n\"a@x.org\",\"\"\r\n");
}

void TestAddressBook::ownFilesKeepTheirShape()
{
    QFETCH(QString, name);
    QFETCH(BookKind, kind);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // The bytes go to a file named by the row, so the kind is judged from both the name and the
    // lines.
    QVERIFY(writeFileAtomic(path, bytes));
    AddressBookData book;
    QVERIFY(readAddressBook(path, &book));
    QCOMPARE(book.kind, kind);
    // None of these files starts with a sep= line, so no hint is recorded.
    QCOMPARE(book.hint, QString());
    // Formatting with the kind and encoding found on reading must give the file's bytes back, so a
    // UTF-8 book keeps its mark and a code page book stays single-byte.
    QCOMPARE(formatAddressBook(book.cells, book.kind, 0, book.cells.at(0).at(0), &book.encoding), bytes);
}

void TestAddressBook::unsavedPath()
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The suffix with the date and time, minutes included but not seconds, goes before the last
    // extension, whose case is kept.
    QCOMPARE(unsavedBookPath("/p/addrbooks/shared.csv", when), QString("/p/addrbooks/shared (unsaved 2026-03-04 0506).csv"));
    QCOMPARE(unsavedBookPath("/p/addrbooks/list.TXT", when), QString("/p/addrbooks/list (unsaved 2026-03-04 0506).TXT"));
    // A dot in a folder name is no extension, and a name that starts with a dot takes the suffix
    // at its end.
    QCOMPARE(unsavedBookPath("/p/v1.2/book", when), QString("/p/v1.2/book (unsaved 2026-03-04 0506)"));
    QCOMPARE(unsavedBookPath("/p/.hidden", when), QString("/p/.hidden (unsaved 2026-03-04 0506)"));
    // A name already taken gets a number.
    QTemporaryDir dir;
    const QString book = dir.filePath("b.csv");
    QVERIFY(writeFileAtomic(dir.filePath("b (unsaved 2026-03-04 0506).csv"), "x"));
    QVERIFY(writeFileAtomic(dir.filePath("b (unsaved 2026-03-04 0506) (2).csv"), "x"));
    // With the plain suffixed name and the " (2)" name both taken, the number counts on to " (3)",
    // placed before the extension.
    QCOMPARE(unsavedBookPath(book, when), dir.filePath("b (unsaved 2026-03-04 0506) (3).csv"));
}

// QTEST_GUILESS_MAIN supplies a main that runs the tests under a QCoreApplication, with no GUI.
// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAddressBook)
#include "tst_addressbook.moc"
