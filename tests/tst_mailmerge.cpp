// Merge fields, the row range of a pass and the texts of the merge window.
#include "automation/mailmerge.h"

#include <QtTest>

using namespace qm;

// Table-driven tests of the merge helpers; each is a pure function of its inputs, so the test runs
// without a GUI.
class TestMailMerge : public QObject
{
    Q_OBJECT
private slots:
    void replaceFields_data();
    void replaceFields();
    void columnNames();
    void rowRange_data();
    void rowRange();
    void countAndLog_data();
    void countAndLog();
};

void TestMailMerge::replaceFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Header as the grid shows it while column 1 is sorted; the last column
    // is the spare one, without a name.
    QTest::newRow("plain fields") << "Dear <<First>> <<Email>>," << "Dear Ann ann@x.test,";
    QTest::newRow("other letter case") << "<<first>>/<<EMAIL>>" << "Ann/ann@x.test";
    QTest::newRow("sorted column by its plain name") << "Mr <<Last>>" << "Mr Lee";
    QTest::newRow("sorted column's marked header is no name") << "<<^ Last>>" << "<<^ Last>>";
    QTest::newRow("no such column keeps its markers") << "Hi <<Nick>>!" << "Hi <<Nick>>!";
    QTest::newRow("one field in two cases") << "<<first>> and <<FIRST>> and <<First>>" << "Ann and Ann and Ann";
    QTest::newRow("opening without closing") << "a << b <<First" << "a << b <<First";
    QTest::newRow("closing before opening") << ">> <<First>>" << ">> Ann";
    // Of two openings before one closing, the one nearest the closing starts the name, so "<<x"
    // stays as text.
    QTest::newRow("field name holding an opening") << "<<x<<First>>" << "<<xAnn";
    QTest::newRow("extra angle brackets") << "<<<First>>>" << "<Ann>";
    // The empty name matches the unnamed last column, whose cell is empty, so the field
    // disappears.
    QTest::newRow("empty name is the spare column") << "a<<>>b" << "ab";
    // Replacement is one pass: the "<<First>>" taken from the Notes cell is left as it is, not
    // replaced by Ann.
    QTest::newRow("cell holding a field is not scanned again") << "<<Notes>> <<Last>>" << "<<First>> Lee";
    QTest::newRow("cell holding its own field") << "[<<Self>>]" << "[x<<Self>>y]";
    QTest::newRow("field split over lines stays") << "<<Fir\r\nst>>" << "<<Fir\r\nst>>";
    QTest::newRow("empty text") << "" << "";
    QTest::newRow("non-ASCII around fields") << QString::fromUtf8("Grüße, <<First>> – €") << QString::fromUtf8("Grüße, Ann – €");
}

// Every row shares one header and one row of cells. With column 1 sorted and "Last" as its plain
// name, "^ Last" becomes "Last", so "<<Last>>" gives "Lee" and "<<^ Last>>" matches no column.
void TestMailMerge::replaceFields()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QStringList header{"First", "^ Last", "Email", "Notes", "Self", ""};
    const QStringList cells{"Ann", "Lee", "ann@x.test", "<<First>>", "x<<Self>>y", ""};
    const QStringList names = MergeColumnNames(header, 1, QStringLiteral("Last"));
    QCOMPARE(ReplaceMergeFields(text, names, cells), expected);
}

void TestMailMerge::columnNames()
{
    const QStringList header{"v First", "Last", ""};
    // The header entry at the sorted index is replaced by the plain name, and the other entries
    // are kept: "v First" becomes "First".
    QCOMPARE(MergeColumnNames(header, 0, "First"), QStringList({"First", "Last", ""}));
    // No sorted column, or one outside the header: the header as it stands.
    QCOMPARE(MergeColumnNames(header, -1, "First"), header);
    QCOMPARE(MergeColumnNames(header, 7, "First"), header);
    // Two columns of one name: the first wins.
    QCOMPARE(ReplaceMergeFields("<<email>>", {"Email", "EMAIL"}, {"one", "two"}), QString("one"));
}

void TestMailMerge::rowRange_data()
{
    QTest::addColumn<bool>("selectedOnly");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowSel");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("oneRow");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // With selectedOnly set, the range runs from the smaller of row and rowSel to the larger,
    // whichever way the selection was made.
    QTest::newRow("selection top down") << true << 2 << 4 << 6 << false << 2 << 4;
    QTest::newRow("selection bottom up") << true << 4 << 2 << 6 << false << 2 << 4;
    QTest::newRow("one selected row") << true << 3 << 3 << 6 << false << 3 << 3;
    // Without selectedOnly, row and rowSel are ignored and the range is 1 to rows-1, skipping the
    // header row 0: six rows give 1..5.
    QTest::newRow("all rows") << false << 4 << 2 << 6 << false << 1 << 5;
    // One row means only the header, so the range comes out as 1..0, which is empty.
    QTest::newRow("all of a header-only grid") << false << 1 << 1 << 1 << false << 1 << 0;
    // oneRow keeps only the range's first row: the selection 5..2 becomes 2..2.
    QTest::newRow("test pass on a bottom-up selection") << true << 5 << 2 << 6 << true << 2 << 2;
    QTest::newRow("test pass on all rows") << false << 4 << 4 << 6 << true << 1 << 1;
    // oneRow gives 1..1 even where the full range would be empty.
    QTest::newRow("undo pass on a header-only grid") << false << 1 << 1 << 1 << true << 1 << 1;
}

void TestMailMerge::rowRange()
{
    QFETCH(bool, selectedOnly);
    QFETCH(int, row);
    QFETCH(int, rowSel);
    QFETCH(int, rows);
    QFETCH(bool, oneRow);
    QFETCH(int, first);
    QFETCH(int, last);
    const MergeRowRange range = MergeRows(selectedOnly, row, rowSel, rows, oneRow);
    QCOMPARE(range.first, first);
    QCOMPARE(range.last, last);
}

void TestMailMerge::countAndLog_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // The text shown when the window opens has one space after the colon; the counted texts below
    // have two, even for 0.
    QTest::newRow("opened") << SentCountIdleText() << "Emails Sent: 0";
    QTest::newRow("none counted yet") << SentCountText(0) << "Emails Sent:  0";
    QTest::newRow("one") << SentCountText(1) << "Emails Sent:  1";
    QTest::newRow("three digits") << SentCountText(200) << "Emails Sent:  200";
    QTest::newRow("first log line") << AppendLogLine("", "ann@x.test") << "ann@x.test";
    // Lines are joined with CRLF; the first line is added with no separator before it.
    QTest::newRow("next log line") << AppendLogLine("ann@x.test", "bob@y.test") << "ann@x.test\r\nbob@y.test";
    // A failed row is logged as its address followed by " (failed, not sent)".
    QTest::newRow("failed row") << FailedLogLine("bob@y.test") << "bob@y.test (failed, not sent)";
}

void TestMailMerge::countAndLog()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestMailMerge)
#include "tst_mailmerge.moc"
