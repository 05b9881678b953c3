// The rules behind the address tools that need no window: the import's
// line-up and quote reading (the book reader's own), the rows it appends, and
// cutting the sender out of a message page's text.
#include "automation/headerlabels.h"
#include "automation/sender.h"
#include "platform/codepage.h"
#include "platform/textfile.h"
#include "stores/addressbook.h"
#include "stores/addressimport.h"
#include "stores/entrycolumns.h"

#include <QtTest>

using namespace qm;

using Table = QList<QStringList>;

namespace {

// Reads the whole file at path; a path that cannot be opened gives an empty array instead of a
// failure.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace
// Registers BookKind with the meta-type system so that QTest::addColumn<BookKind> and QFETCH can
// carry it through the data table.
Q_DECLARE_METATYPE(qm::BookKind)

class TestAddrToolsLogic : public QObject
{
    Q_OBJECT

private slots:
    void importLineUp_data();
    void importLineUp();
    void importedRows_data();
    void importedRows();
    void senderFromText_data();
    void senderFromText();
    void senderUnderTheBooksColumns_data();
    void senderUnderTheBooksColumns();
};

// Each row gives a file's raw bytes, the kind it is read as, and every cell the import's line-up
// must produce, header included; in the first row each cell moves with its heading and the empty
// column left by the final comma stays last.
void TestAddrToolsLogic::importLineUp_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<Table>("expected");

    QTest::newRow("Email,Name,First,Last lined up as First,Last,Email,Name")
        << QByteArray("Email,Name,First,Last,\r\na@x.org,Ann Lee,Ann,Lee,\r\n") << BookKind::Comma
        << Table{{"First", "Last", "Email", "Name", ""}, {"Ann", "Lee", "a@x.org", "Ann Lee", ""}};
    // A book would take column 3 as the e-mail column by its cells; an import does not look.
    QTest::newRow("no search for an address among the cells")
        << QByteArray("A,B,C,D,\r\n1,2,3,a@x.org,\r\n") << BookKind::Comma
        << Table{{"A", "B", "C", "D", ""}, {"1", "2", "3", "a@x.org", ""}};
    // Traced: Phone,City,Street,E-Mail becomes Phone,City,E-Mail,Street; the e-mail column takes
    // position 2, the column that held it shifts one right, and columns 0 and 1 keep their places.
    QTest::newRow("e-mail column at 3 moves to 2 by its name")
        << QByteArray("Phone,City,Street,E-Mail,\r\n1,Rome,Via,a@x.org,\r\n") << BookKind::Comma
        << Table{{"Phone", "City", "E-Mail", "Street", ""}, {"1", "Rome", "a@x.org", "Via", ""}};
    // Unquoted tab cells are taken as they stand, so the comma in Ann, Jr and the quotes around Jo
    // stay in the text.
    QTest::newRow("tab-delimited keeps commas and quotes")
        << QByteArray("First\tLast\tEmail\t\r\nAnn, Jr\tLee \"Jo\"\ta@x.org\t\r\n") << BookKind::Tab
        << Table{{"First", "Last", "Email", ""}, {"Ann, Jr", "Lee \"Jo\"", "a@x.org", ""}};
    // A tab cell that starts with a quote is unwrapped and a doubled quote inside it becomes one.
    QTest::newRow("tab-delimited reads quoted cells")
        << QByteArray("First\tLast\tEmail\t\r\nAnn\t\"O\"\"Neil\"\t\"a@x.org\"\t\r\n") << BookKind::Tab
        << Table{{"First", "Last", "Email", ""}, {"Ann", "O\"Neil", "a@x.org", ""}};
    // A comma inside quotes is no separator, so Lee, Jr stays one cell, and the doubled quotes
    // around Jo become single ones.
    QTest::newRow("quotes read as the book reader reads them")
        << QByteArray("\"First\",\"Last\",\"Email\",\"\"\r\n\"Ann \"\"Jo\"\"\",\"Lee, Jr\",\"a@x.org\",\"\"\r\n")
        << BookKind::Comma
        << Table{{"First", "Last", "Email", ""}, {"Ann \"Jo\"", "Lee, Jr", "a@x.org", ""}};
    QTest::newRow("a TAB inside a comma-separated cell is kept")
        << QByteArray("First,Last,Email,\r\n\"Ann\tMarie\",Lee,a@x.org,\r\n") << BookKind::Comma
        << Table{{"First", "Last", "Email", ""}, {"Ann\tMarie", "Lee", "a@x.org", ""}};
}

// Decodes the bytes as ANSI, splits them into lines and parses them with the import line-up, then
// checks cells, line count and column widths.
void TestAddrToolsLogic::importLineUp()
{
    QFETCH(QByteArray, file);
    QFETCH(BookKind, kind);
    QFETCH(Table, expected);

    const AddressBookData preview = parseAddressBook(splitTextLines(fromAnsi(file)), kind, LineUp::Import);
    QCOMPARE(preview.cells, expected);
    // Every line read is counted, the header included: 2 for each row here.
    QCOMPARE(preview.fileLines, int(expected.size()));
    // Only the spare column is hidden; no other width is set.
    QList<int> widths(preview.cols, kWidthUnset);
    widths.last() = 0;
    QCOMPARE(preview.widths, widths);
}

// Each row gives a preview whose row 0 holds headings, the number of entries below it, the book's
// column count and the rows to append; the heading row is never among them.
void TestAddrToolsLogic::importedRows_data()
{
    QTest::addColumn<Table>("preview");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("bookCols");
    QTest::addColumn<Table>("expected");

    const Table preview{{"First", "Last", "Email", "Phone", ""}, {"Ann", "Lee", "a@x.org", "1", ""},
                        {"Bo", "", "b@x.org", "2", ""}};
    // With 3 book columns each entry is cut to its first three cells, dropping Phone and the spare
    // cell.
    QTest::newRow("extra preview columns are not copied")
        << preview << 2 << 3 << Table{{"Ann", "Lee", "a@x.org"}, {"Bo", "", "b@x.org"}};
    // With 7 book columns each entry keeps its five preview cells, Phone's value included, and is
    // filled out with empty cells to seven.
    QTest::newRow("missing preview columns stay empty")
        << preview << 2 << 7 << Table{{"Ann", "Lee", "a@x.org", "1", "", "", ""}, {"Bo", "", "b@x.org", "2", "", "", ""}};
    // A preview row that no line of the file gave is never appended.
    QTest::newRow("header only") << Table{{"First", "Last", ""}, {"", "", ""}} << 0 << 3 << Table{};
}

// Qualified with qm:: because inside this slot the bare name would find the slot itself.
void TestAddrToolsLogic::importedRows()
{
    QFETCH(Table, preview);
    QFETCH(int, entries);
    QFETCH(int, bookCols);
    QFETCH(Table, expected);
    QCOMPARE(qm::importedRows(preview, entries, bookCols), expected);
}

// Each row gives the service, the page text, whether a sender is found, and the expected first
// name, last name and address, with the whole name as an optional fourth item; yahooTail uses
// "Label: value" lines, hotTail "Label : value" lines.
void TestAddrToolsLogic::senderFromText_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("row");

    const QString yahooTail = QStringLiteral("\r\nTo: me@x.org\r\nSubject: Hi\r\n");
    const QString hotTail = QStringLiteral("\r\nTo : me@x.org\r\nSubject : Hi\r\nDate : today\r\n");
    QTest::newRow("yahoo quoted two words")
        << "yahoo" << "From: \"Ann Lee\" <ann@x.org> | Add" + yahooTail << true << QStringList{"Ann", "Lee", "ann@x.org"};
    // A quoted address with no name fills only the address; quotes and surrounding blanks are
    // dropped and the whole name is empty.
    QTest::newRow("yahoo bare address loses quotes")
        << "yahoo" << "From:  \"ann@x.org\"  | Add" + yahooTail << true << QStringList{"", "", "ann@x.org", ""};
    // Three words: Ann and Lee become first and last name; Mary is in neither but stays in the
    // whole name.
    QTest::newRow("three words keep the first and the third")
        << "yahoo" << "From: Ann Mary Lee <a@x.org> |" + yahooTail << true
        << QStringList{"Ann", "Lee", "a@x.org", "Ann Mary Lee"};
    // Four words: the first is the first name and the last two together, van Lee, the last name.
    QTest::newRow("four words keep the first and the last two")
        << "yahoo" << "From: Ann Mary van Lee <a@x.org> |" + yahooTail << true
        << QStringList{"Ann", "van Lee", "a@x.org"};
    QTest::newRow("blanks in a row count as one")
        << "yahoo" << "From: Ann    Lee <a@x.org> |" + yahooTail << true << QStringList{"Ann", "Lee", "a@x.org", "Ann Lee"};
    // The whole line is the name then, split like any other.
    QTest::newRow("\"<\" without \">\": no address")
        << "yahoo" << "From: Ann Lee <a@x.org |" + yahooTail << true << QStringList{"Ann", "<a@x.org", ""};
    // Inside the brackets each TAB, CR and LF becomes a blank, so CR LF gives two blanks.
    QTest::newRow("TAB and line ends inside the brackets become blanks")
        << "yahoo" << "From: Ann <a@\tx.\r\norg> |" + yahooTail << true << QStringList{"Ann", "", "a@ x.  org"};
    // Outside the brackets TAB, CR and LF are removed, not blanked, so An and n join into Ann,
    // while the blank before Lee still splits the name.
    QTest::newRow("TAB and line ends leave the name")
        << "yahoo" << "From: An\tn\r\n Lee <a@x.org> |" + yahooTail << true
        << QStringList{"Ann", "Lee", "a@x.org", "Ann Lee"};
    // A yahoo sender line without the "|" separator is not taken, nor one whose name and address
    // are both empty.
    QTest::newRow("yahoo without \"|\"") << "yahoo" << "From: Ann <a@x.org>" + yahooTail << false << QStringList{};
    QTest::newRow("neither name nor address") << "yahoo" << "From: \"\" |" + yahooTail << false << QStringList{};
    QTest::newRow("german yahoo")
        << "yahoo" << "Von: Anna Schmidt <a@x.de> |\r\nAn: b@x.de\r\nBetreff: Hallo\r\n" << true
        << QStringList{"Anna", "Schmidt", "a@x.de"};
    // The expected rows show a trailing "Reply-" dropped from the sender, while one that starts a
    // name, as in Reply-Desk, is kept.
    QTest::newRow("hotmail bare address before Reply-To drops \"Reply-\"")
        << "hotmail" << "From : ann@x.org\r\nReply-To : other@x.org" + hotTail << true << QStringList{"", "", "ann@x.org"};
    QTest::newRow("hotmail name before Reply-To")
        << "hotmail" << "From : Ann Lee <ann@x.org>\r\nReply-To : other@x.org" + hotTail << true
        << QStringList{"Ann", "Lee", "ann@x.org"};
    QTest::newRow("hotmail keeps a \"Reply-\" that does not end the line")
        << "hotmail" << "From : Reply-Desk <desk@x.org>" + hotTail << true << QStringList{"Reply-Desk", "", "desk@x.org"};
    // Without a To label after it, a hotmail From line is not taken as the sender.
    QTest::newRow("hotmail without a To label")
        << "hotmail" << QStringLiteral("From : Ann <ann@x.org>\r\nSubject : Hi\r\nDate : today\r\n") << false
        << QStringList{};
    // The Swedish subject label has a no-break space before its colon and is still matched.
    QTest::newRow("swedish hotmail")
        << "hotmail" << QString::fromUtf8("Fr\u00e5n : Sven Berg <s@x.se>\r\nTill : b@x.se\r\n\u00c4mne\u00a0: Hej\r\n")
        << true << QStringList{"Sven", "Berg", "s@x.se"};
}

// The language index starts at 0 and is passed by address together with the labels and kNumLang;
// only the entry is checked here.
void TestAddrToolsLogic::senderFromText()
{
    QFETCH(QString, service);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QStringList, row);

    int lang = 0;
    const std::optional<SenderEntry> e = FindMessageSender(service, text, FillHeaderLabels(), &lang, kNumLang);
    QCOMPARE(e.has_value(), found);
    if (!found)
        return;
    // Only first, last and address are always compared; mid(0, 3) leaves out the optional whole
    // name.
    QCOMPARE((QStringList{e->first, e->last, e->address}), row.mid(0, 3));
    if (row.size() > 3) // the whole name, for the book's one name column
        QCOMPARE(e->name, row.at(3));
}

// Each row gives a book's bytes and the "heading=value" strings of the cells the sender fills, in
// any order; an empty list means the book must have no e-mail column.
void TestAddrToolsLogic::senderUnderTheBooksColumns_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QStringList>("expected"); // "heading=value" for each filled cell; empty: no e-mail column

    QTest::newRow("Name,Email") << QByteArray("Name,Email\r\nZoe Ray,zoe@x.org\r\n")
                                << QStringList{"Name=Ann Marie Smith", "Email=ann.smith@example.test"};
    QTest::newRow("the program's own book")
        << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n")
        << QStringList{"First Name=Ann", "Last Name=Smith", "Email=ann.smith@example.test"};
    QTest::newRow("contacts export")
        << fileBytes(QStringLiteral(QM_SOURCE_DIR "/tests/fixtures/addrbooks/google-export.csv"))
        << QStringList{"Name=Ann Marie Smith", "Given Name=Ann", "Family Name=Smith",
                       "E-mail 1 - Value=ann.smith@example.test"};
    QTest::newRow("mail program export")
        << QByteArray("\"First Name\",\"Middle Name\",\"Last Name\",\"Title\",\"E-mail Address\",\"E-mail Display Name\"\r\n"
                      "\"Zoe\",\"\",\"Ray\",\"\",\"zoe@x.org\",\"Zoe Ray\"\r\n")
        << QStringList{"First Name=Ann", "Last Name=Smith", "E-mail Address=ann.smith@example.test"};
    QTest::newRow("e-mail column first")
        << QByteArray("Email,Last,First,\r\nzoe@x.org,Ray,Zoe,\r\n")
        << QStringList{"First=Ann", "Last=Smith", "Email=ann.smith@example.test"};
    // No last-name column: the last name has nowhere to go.
    QTest::newRow("First,Email") << QByteArray("First,Email\r\nZoe,zoe@x.org\r\n")
                                 << QStringList{"First=Ann", "Email=ann.smith@example.test"};
    QTest::newRow("Full Name, E-mail Address")
        << QByteArray("Full Name;E-Mail-Adresse;Ort\r\nZoe Ray;zoe@x.org;Bonn\r\n")
        << QStringList{"Full Name=Ann Marie Smith", "E-Mail-Adresse=ann.smith@example.test"};
    // The addresses are past the named columns, in a column without a name.
    QTest::newRow("addresses under no heading")
        << QByteArray("First,Last\r\nZoe,Ray,zoe@x.org\r\n")
        << QStringList{"First=Ann", "Last=Smith", "=ann.smith@example.test"};
    // Neither a Name,Phone book nor a book whose only column holds addresses under a name heading
    // has an e-mail column.
    QTest::newRow("no e-mail column") << QByteArray("Name,Phone\r\nZoe Ray,555\r\n") << QStringList{};
    QTest::newRow("addresses under the only name column") << QByteArray("Name\r\nzoe@x.org\r\n") << QStringList{};
}

// The sender "Ann Marie Smith <ann.smith@example.test>" added to a book as
// the open lined it up: each part under the book's column for it, nothing in
// the spare column.
void TestAddrToolsLogic::senderUnderTheBooksColumns()
{
    QFETCH(QByteArray, book);
    QFETCH(QStringList, expected);
    // The book is decoded as UTF-8 or ANSI, its kind chosen from the name b.csv and the text, and
    // it is parsed with the default line-up.
    const AddressBookData data = parseAddressBook(fromUtf8OrAnsi(book), bookKind(QStringLiteral("b.csv"), fromUtf8OrAnsi(book)));
    const QStringList &header = data.cells.first();
    // Maps the parser's first, last and e-mail columns and the header to the columns an entry
    // fills; at.email is -1 when the book has none.
    const EntryColumns at = entryColumns(data.cells, header, data.firstCol, data.lastCol, data.emailCol);
    // Splits the quoted sender line into first, last, whole name and address; QVERIFY stops the
    // test if it fails.
    const std::optional<SenderEntry> e = SplitSenderLine(QStringLiteral("\"Ann Marie Smith\" <ann.smith@example.test>"));
    QVERIFY(e);
    if (expected.isEmpty()) {
        QCOMPARE(at.email, -1);
        return;
    }
    // Builds a row as wide as the book, each part at the column entryColumns chose for it.
    const QStringList row = entryRow(data.cols, at, e->first, e->last, e->name, e->address);
    QCOMPARE(row.size(), data.cols);
    QCOMPARE(row.last(), QString());
    QStringList filled;
    // Pairs each filled cell with its heading; a cell under an empty heading gives "=value".
    for (int c = 0; c < row.size(); ++c)
        if (!row.at(c).isEmpty())
            filled << header.at(c) + u'=' + row.at(c);
    // Both lists are sorted so only which cells are filled matters, not their order.
    filled.sort();
    expected.sort();
    QCOMPARE(filled, expected);
}

// Runs the tests under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestAddrToolsLogic)
#include "tst_addrtools_logic.moc"
