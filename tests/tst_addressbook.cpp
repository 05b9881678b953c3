// Address-book files: line splitting, the reader's column line-up, the writer
// and the round trip between them, new book names, editor and join rules.
#include "platform/codepage.h"
#include "platform/textfile.h"
#include "stores/addressbook.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

using Table = QList<QStringList>;
Q_DECLARE_METATYPE(qm::BookKind)

namespace {

Table parseBytes(const QByteArray &bytes, BookKind kind)
{
    return parseAddressBook(splitTextLines(fromAnsi(bytes)), kind).cells;
}

} // namespace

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
    void readFailures();
    void newBookPath_data();
    void newBookPath();
    void editorText_data();
    void editorText();
    void columnLabel_data();
    void columnLabel();
    void join_data();
    void join();
};

void TestAddressBook::kindFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<BookKind>("kind");
    QTest::newRow("csv") << "/p/addrbooks/myaddrbk.csv" << BookKind::Comma;
    QTest::newRow("txt") << "/p/addrbooks/list.txt" << BookKind::Tab;
    QTest::newRow("txt upper case") << "/p/addrbooks/LIST.TXT" << BookKind::Tab;
    QTest::newRow("txt inside the name") << "/p/addrbooks/book.txt.csv" << BookKind::Tab;
    QTest::newRow("txt in a folder name") << "/p/old.txtfiles/book.csv" << BookKind::Tab;
    QTest::newRow("no extension") << "/p/addrbooks/book" << BookKind::Comma;
}

void TestAddressBook::kindFromPath()
{
    QFETCH(QString, path);
    QFETCH(BookKind, kind);
    QCOMPARE(bookKind(path), kind);
}

void TestAddressBook::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<QStringList>("fields");
    const auto C = BookKind::Comma;
    const auto T = BookKind::Tab;
    QTest::newRow("quoted cells") << R"("Ann","Lee","ann@x.org","")" << C
                                  << QStringList{"Ann", "Lee", "ann@x.org", ""};
    QTest::newRow("bare cells") << "Ann,Lee,ann@x.org," << C << QStringList{"Ann", "Lee", "ann@x.org", ""};
    QTest::newRow("comma inside quotes") << R"("Lee, Ann","x, y, z","")" << C
                                         << QStringList{"Lee, Ann", "x, y, z", ""};
    QTest::newRow("doubled quote is one quote") << R"("say ""hi""","")" << C
                                                << QStringList{"say \"hi\"", ""};
    QTest::newRow("only a quote") << R"("""","")" << C << QStringList{"\"", ""};
    QTest::newRow("quotes in the middle dropped") << R"("a"b,c"d"e)" << C << QStringList{"ab", "cde"};
    QTest::newRow("text after a closing quote") << R"("a"x,"b")" << C << QStringList{"ax", "b"};
    QTest::newRow("plain cells, then a mixed one") << R"("a",b"c",d,"""")" << C
                                                   << QStringList{"a", "bc", "d", "\""};
    QTest::newRow("tab becomes blank") << "\"a\tb\",c" << C << QStringList{"a b", "c"};
    QTest::newRow("empty cells") << R"("","","")" << C << QStringList{"", "", ""};
    QTest::newRow("empty line") << "" << C << QStringList{""};
    QTest::newRow("unclosed quote") << R"("abc,def)" << C << QStringList{"abc,def"};
    QTest::newRow("tab kind") << "Ann\tLee\tann@x.org\t" << T << QStringList{"Ann", "Lee", "ann@x.org", ""};
    QTest::newRow("tab kind keeps quotes and commas") << "\"Ann\"\tLee, A\t" << T
                                                      << QStringList{"\"Ann\"", "Lee, A", ""};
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
    const Table plain{head, {"Ann", "Lee", "ann@x.org", ""}, {"", "", "", ""}, {"Bo", "", "bo@y.net", ""}};
    const Table tricky{head,
                       {"Lee, Ann", "O\"Neil", "\"ann\"@x.org", ""},
                       {"\"", "\"\"", "a,b,\"c\"", ""},
                       {QString::fromUtf8("Zoë"), QString::fromUtf8("Müller €"), "z@x.de", "spare"}};
    for (auto [kind, name] : {std::pair{BookKind::Comma, "csv"}, std::pair{BookKind::Tab, "tab"}}) {
        QTest::addRow("%s plain", name) << kind << plain;
        QTest::addRow("%s quotes commas code page", name) << kind << tricky;
    }
}

void TestAddressBook::roundTrip()
{
    QFETCH(BookKind, kind);
    QFETCH(Table, cells);
    const QByteArray bytes = formatAddressBook(cells, kind, 0, cells.at(0).at(0));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), cells.size());
    QCOMPARE(parseBytes(bytes, kind), cells);
    // And a second save writes the same bytes.
    QCOMPARE(formatAddressBook(parseBytes(bytes, kind), kind, 0, cells.at(0).at(0)), bytes);
}

void TestAddressBook::plainFilesStayByteForByte_data()
{
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("blank book") << BookKind::Comma << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n");
    QTest::newRow("csv entries")
        << BookKind::Comma
        << QByteArray("\"First\",\"Last\",\"Email\",\"Phone\",\"\"\r\n"
                      "\"Ann\",\"Lee, Jr\",\"ann@x.org\",\"\",\"\"\r\n"
                      "\"\",\"\",\"\",\"\",\"\"\r\n"
                      "\"Z\xf6\",\"\",\"z@x.de\",\"+1\",\"\"\r\n");
    QTest::newRow("tab entries") << BookKind::Tab
                                 << QByteArray("First\tLast\tEmail\t\r\n"
                                               "Ann\t\"Lee\"\tann@x.org\t\r\n"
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
    const Table cells{{"First", "v Email", ""}, {"Ann", "a@x.org", ""}};
    QCOMPARE(formatAddressBook(cells, BookKind::Comma, 1, "Email"),
             QByteArray("\"First\",\"Email\",\"\"\r\n\"Ann\",\"a@x.org\",\"\"\r\n"));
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
    const int U = kWidthUnset;
    const auto C = BookKind::Comma;

    QTest::newRow("lined up already")
        << C << QStringList{"First,Last,Email,", "Ann,Lee,a@x.org,"}
        << Table{{"First", "Last", "Email", ""}, {"Ann", "Lee", "a@x.org", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, 0};
    QTest::newRow("Email First Last reordered")
        << C << QStringList{"\"Email\",\"First\",\"Last\",\"\"", "\"a@x.org\",\"Ann\",\"Lee\",\"\""}
        << Table{{"First", "Last", "Email", ""}, {"Ann", "Lee", "a@x.org", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, 0};
    QTest::newRow("no trailing separator: address in the spare column")
        << C << QStringList{"First,Last,Email", "Ann,Lee,a@x.org"}
        << Table{{"First", "Last", ""}, {"Ann", "Lee", "a@x.org"}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 0};
    QTest::newRow("header without separators")
        << C << QStringList{"Addresses", "a@x.org"} << Table{{"", ""}, {"a@x.org", ""}} << QList<int>{-1, -1, 0}
        << true << QList<int>{1300, 0};
    QTest::newRow("e-mail found by its cells, moved to 2")
        << C << QStringList{"Name,Phone,Note,Mail,", "Ann,1,n,,", "Bo,2,x,bo@y.net,"}
        << Table{{"Name", "Phone", "Mail", "Note", ""}, {"Ann", "1", "", "n", ""}, {"Bo", "2", "bo@y.net", "x", ""}}
        << QList<int>{-1, -1, 2} << true << QList<int>{U, U, 1300, U, 0};
    QTest::newRow("Last First E-mail")
        << C << QStringList{"Last name,First name,Phone,E-mail,"}
        << Table{{"First name", "Last name", "E-mail", "Phone", ""}} << QList<int>{0, 1, 2} << true
        << QList<int>{U, 700, 1300, U, 0};
    QTest::newRow("header only: e-mail searched in row 0")
        << C << QStringList{"Name,info@x.org,Phone,"} << Table{{"Name", "info@x.org", "Phone", ""}}
        << QList<int>{-1, -1, 1} << true << QList<int>{U, 1300, U, 0};
    QTest::newRow("no addresses anywhere")
        << C << QStringList{"Name,Phone,", "Ann,12"} << Table{{"Name", "Phone", ""}, {"Ann", "12", ""}}
        << QList<int>{-1, -1, 0} << false << QList<int>{1300, U, 0};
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
    QCOMPARE(book.cells.at(1), (QStringList{"Ann", "", "", ""}));
    QCOMPARE(book.cells.at(2), (QStringList{"Bo", "Bee", "b@x.org", ""}));
    QCOMPARE(book.cells.at(3), (QStringList{"", "", "", ""}));
}

void TestAddressBook::readFailures()
{
    QTemporaryDir dir;
    AddressBookData book;
    book.cols = 7;
    QVERIFY(!readAddressBook(dir.filePath("missing.csv"), &book));
    QFile empty(dir.filePath("empty.csv"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(!readAddressBook(empty.fileName(), &book));
    QCOMPARE(book.cols, 7);

    // The kind follows the path: "book.txt.csv" is read tab-delimited.
    QVERIFY(writeFileAtomic(dir.filePath("book.txt.csv"), "First\tLast\tEmail\t\r\nA, B\tC\ta@x.org\t\r\n"));
    QVERIFY(readAddressBook(dir.filePath("book.txt.csv"), &book));
    QCOMPARE(book.cells.at(1), (QStringList{"A, B", "C", "a@x.org", ""}));
    QVERIFY(writeAddressBook(dir.filePath("book.txt.csv"), book.cells, 0, "First"));
    QFile back(dir.filePath("book.txt.csv"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("First\tLast\tEmail\t\r\nA, B\tC\ta@x.org\t\r\n"));
}

void TestAddressBook::newBookPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    QTest::newRow("blanks around") << " friends " << "/p/addrbooks/friends.csv";
    QTest::newRow("extension kept in any case") << "Friends.CSV" << "/p/addrbooks/Friends.CSV";
    QTest::newRow("txt gets csv too") << "list.txt" << "/p/addrbooks/list.txt.csv";
    QTest::newRow("inner blank kept") << "my friends" << "/p/addrbooks/my friends.csv";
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
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "ann@x.org" << "ann@x.org";
    QTest::newRow("CR LF") << "one\r\ntwo" << "one";
    QTest::newRow("LF") << "one\ntwo" << "one";
    QTest::newRow("TAB") << "one\ttwo" << "one";
    QTest::newRow("TAB after the line break") << "a b\nc\td" << "a b";
    QTest::newRow("line break first") << "\nx" << "";
}

void TestAddressBook::editorText()
{
    QFETCH(QString, typed);
    QFETCH(QString, cell);
    QCOMPARE(editorCellText(typed), cell);
}

void TestAddressBook::columnLabel_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << "Email" << "Email :";
    QTest::newRow("ascending") << "^ Email" << "Email :";
    QTest::newRow("descending") << "v Email" << "Email :";
    QTest::newRow("own name starting v") << "v Card" << "Card :";
    QTest::newRow("both marks") << "v ^ Name" << "Name :";
    QTest::newRow("marks the other way round") << "^ v Name" << "v Name :";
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
    QTest::newRow("appended without blank") << "a@x" << "b@x" << "a@x,b@x";
    QTest::newRow("already there") << "a@x,b@x" << "b@x" << "a@x,b@x";
    QTest::newRow("already there with blanks") << "a@x, b@x ;c@x" << "b@x" << "a@x, b@x ;c@x";
    QTest::newRow("already there with a name") << "Bo <b@x>" << "b@x" << "Bo <b@x>";
    QTest::newRow("longer address is another one") << "joann@x" << "ann@x" << "joann@x,ann@x";
    QTest::newRow("case counts") << "Ann@x" << "ann@x" << "Ann@x,ann@x";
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

QTEST_GUILESS_MAIN(TestAddressBook)
#include "tst_addressbook.moc"
