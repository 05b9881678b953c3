// The grid control on a real (offscreen) widget: cells, rows, columns, sorting,
// the current cell and its events, mouse and keyboard, scrolling.
#include "platform/flexgrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

using namespace qm;

namespace {

// A shown grid with one fixed row: row 0 the header, then rows.size() entries.
struct Fixture
{
    explicit Fixture(const QList<QStringList> &rows, int cols = 3)
    {
        grid.setRows(1 + int(rows.size()));
        grid.setFixedRows(1);
        grid.setCols(cols);
        for (int c = 0; c < cols; ++c)
            grid.setTextMatrix(0, c, QStringLiteral("H%1").arg(c));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                grid.setTextMatrix(r + 1, c, rows.at(r).at(c));
        grid.resize(400, 300);
        grid.show();
        QCoreApplication::processEvents();
        const std::pair<void (FlexGrid::*)(), const char *> signals_[] = {
            {&FlexGrid::Click, "Click"},         {&FlexGrid::DblClick, "DblClick"},
            {&FlexGrid::EnterCell, "EnterCell"}, {&FlexGrid::LeaveCell, "LeaveCell"},
            {&FlexGrid::SelChange, "SelChange"}};
        // Each of these signals carries no arguments, so the handler logs the name with Row and
        // Col read at the moment it fires. The log therefore shows where the current cell already
        // is when the signal is emitted, which is what the order checks in the event tests rely
        // on.
        for (const auto &[signal, name] : signals_) {
            // The name is converted to a QString once, when the connection is made. The grid is
            // the context object, so the connection goes away with the grid.
            QObject::connect(&grid, signal, &grid, [this, name = QString::fromLatin1(name)] {
                log << QStringLiteral("%1(%2,%3)").arg(name).arg(grid.Row()).arg(grid.Col());
            });
        }
        // Only the last two arguments are kept. The mouse and header tests compare the stored y
        // against CellHeight to see whether it is measured from the top of the whole grid.
        QObject::connect(&grid, &FlexGrid::MouseDown, &grid, [this](int, int, double x, double y) {
            log << QStringLiteral("MouseDown(%1,%2)").arg(grid.Row()).arg(grid.Col());
            lastX = x;
            lastY = y;
        });
    }

    // Collects the entry rows of one column, from row 1 to Rows-1, leaving out the header row 0.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, c);
        return out;
    }

    // The model holds only the entry rows, so grid row r is model row r-1; the header row lives in
    // the horizontal header, as the model checks in the first test show. Points are viewport
    // coordinates.
    QPoint cellCentre(int r, int c)
    {
        return grid.visualRect(grid.model()->index(r - 1, c)).center();
    }

    FlexGrid grid;
    QStringList log;
    // Both start at -1 so that a test can tell no MouseDown has arrived yet.
    double lastX = -1;
    double lastY = -1;
};

} // namespace

class TestFlexGrid : public QObject
{
    Q_OBJECT

private slots:
    void cellsKeepTheirPlaceWhenTheShapeChanges();
    void lineBreaksShownAsBlanks();
    void outOfRangeThrows_data();
    void outOfRangeThrows();
    void otherFaultsThrow();
    void addItem();
    void removeItem();
    void sort_data();
    void sort();
    void colPosition();
    void widthZeroHides();
    void headingKeepsColumnWide();
    void cellColour();
    void currentCellEvents();
    void mouse();
    void header();
    void keyboard();
    void scrolling();
    void bulkCells();
};

void TestFlexGrid::cellsKeepTheirPlaceWhenTheShapeChanges()
{
    Fixture f({{"a", "b", "c"}, {"d", "e", "f"}});
    QCOMPARE(f.grid.Rows(), 3);
    QCOMPARE(f.grid.Cols(), 3);
    QCOMPARE(f.grid.TextMatrix(0, 1), "H1");
    QCOMPARE(f.grid.model()->headerData(1, Qt::Horizontal).toString(), "H1");
    QCOMPARE(f.grid.TextMatrix(2, 2), "f");
    // Growing keeps every cell at its row and column, and new cells are empty. Shrinking drops the
    // cells outside the new shape, and growing again does not bring their text back.
    f.grid.setCols(5);
    f.grid.setRows(4);
    QCOMPARE(f.grid.TextMatrix(2, 2), "f");
    QCOMPARE(f.grid.TextMatrix(3, 4), "");
    f.grid.setCols(2);
    f.grid.setRows(2);
    QCOMPARE(f.grid.TextMatrix(1, 1), "b");
    f.grid.setCols(3);
    QCOMPARE(f.grid.TextMatrix(1, 2), ""); // a dropped column comes back empty

    f.grid.setRow(1);
    f.grid.setCol(1);
    f.grid.setText("B");
    QCOMPARE(f.grid.TextMatrix(1, 1), "B");
    QCOMPARE(f.grid.Text(), "B");
    // Model row 0 is grid row 1, because the header row is not part of the model.
    QCOMPARE(f.grid.model()->data(f.grid.model()->index(0, 1)).toString(), "B");
}

void TestFlexGrid::outOfRangeThrows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    // The Fixture in the test below has two entries, so Rows is 3 and Cols is 3. Valid rows are 0
    // to 2 and valid columns 0 to 2, and each case here lies one step outside.
    QTest::newRow("row -1") << -1 << 0;
    QTest::newRow("row past the end") << 3 << 0;
    QTest::newRow("col -1") << 1 << -1;
    QTest::newRow("col past the end") << 1 << 3;
}

void TestFlexGrid::outOfRangeThrows()
{
    QFETCH(int, row);
    QFETCH(int, col);
    Fixture f({{"a"}, {"b"}});
    QVERIFY_THROWS_EXCEPTION(GridError, (void)f.grid.TextMatrix(row, col));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setTextMatrix(row, col, "x"));
    // With a valid row, only the bad column is tried through setCol; otherwise setRow is tried
    // with the bad row.
    if (row >= 0 && row < 3)
        QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setCol(col));
    else
        QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setRow(row));
    // A rejected call leaves the current cell where the Fixture put it, on the first entry row in
    // column 0.
    QCOMPARE(f.grid.Row(), 1);
    QCOMPARE(f.grid.Col(), 0);
}

void TestFlexGrid::otherFaultsThrow()
{
    Fixture f({{"a"}, {"b"}});
    // Each call is rejected with GridError. The Sort call here uses mode 1, while the sort test
    // below uses modes 5 and 6. The checks after the calls show the rejected calls did not change
    // the shape.
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setRows(0));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setCols(0));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setFixedRows(2));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setColWidth(3, 100));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setColPosition(0, 3));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.Sort(1));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setTopRow(9));
    QCOMPARE(f.grid.Rows(), 3);
    QCOMPARE(f.grid.Cols(), 3);
}

void TestFlexGrid::addItem()
{
    Fixture f({{"a", "b", "c"}});
    // AddItem splits its text on tabs. Fields beyond Cols are dropped, missing fields leave empty
    // cells, and an empty string still adds one blank row.
    f.grid.AddItem("x\ty");
    f.grid.AddItem("1\t2\t3\t4\t5");
    f.grid.AddItem("");
    QCOMPARE(f.grid.Rows(), 5);
    QCOMPARE(f.column(0), (QStringList{"a", "x", "1", ""}));
    QCOMPARE(f.column(1), (QStringList{"b", "y", "2", ""}));
    QCOMPARE(f.column(2), (QStringList{"c", "", "3", ""}));
    // With an index, the entry is inserted at that grid row and the rows below move down; the
    // header row 0 is untouched.
    f.grid.AddItem("first", 1);
    QCOMPARE(f.column(0), (QStringList{"first", "a", "x", "1", ""}));
    QCOMPARE(f.grid.TextMatrix(0, 0), "H0");
    // By now Rows is 6. Index 0 would go into the header row and index 7 lies past the end, so
    // both throw.
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.AddItem("h", 0));
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.AddItem("h", 7));
}

void TestFlexGrid::removeItem()
{
    Fixture f({{"a"}, {"b"}, {"c"}});
    f.grid.setRow(3);
    f.grid.RemoveItem(2);
    QCOMPARE(f.column(0), (QStringList{"a", "c"}));
    // Removing row 2 of three entries leaves two, so current row 3 no longer exists and Row
    // becomes the new last row, 2.
    QCOMPARE(f.grid.Row(), 2); // was on the last row, stays on the (new) last row
    f.grid.RemoveItem(2);
    QCOMPARE(f.column(0), QStringList{"a"});
    QCOMPARE(f.grid.Row(), 1);
    // The grid keeps at least one entry row, so the only one left cannot be removed.
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.RemoveItem(1)); // last entry row
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.RemoveItem(0)); // header
    QCOMPARE(f.column(0), QStringList{"a"});
}

void TestFlexGrid::sort_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("how");
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<QStringList>("companions");
    // Column 0 of each row gets the key's index, so the companions list shows where every row came
    // from. For example, "bob" (0) and "Bob" (5) are equal when case is ignored and stay in the
    // order 0 then 5 in both directions. The empty key sorts first when ascending.
    const QStringList keys{"bob", "Anne", "", "carl", "anne", "Bob"};
    QTest::newRow("ascending ignoring case, ties keep order")
        << keys << 5 << QStringList{"", "Anne", "anne", "bob", "Bob", "carl"}
        << QStringList{"2", "1", "4", "0", "5", "3"};
    QTest::newRow("descending ignoring case, ties keep order")
        << keys << 6 << QStringList{"carl", "bob", "Bob", "Anne", "anne", ""}
        << QStringList{"3", "0", "5", "1", "4", "2"};
    QTest::newRow("one row") << QStringList{"z"} << 5 << QStringList{"z"} << QStringList{"0"};
}

void TestFlexGrid::sort()
{
    QFETCH(QStringList, keys);
    QFETCH(int, how);
    QFETCH(QStringList, sorted);
    QFETCH(QStringList, companions);
    QList<QStringList> rows;
    for (int i = 0; i < keys.size(); ++i)
        rows.append({QString::number(i), keys.at(i)});
    Fixture f(rows, 2);
    // Col is set to 1 before Sort, and column 1 is the one that ends up ordered, while the header
    // row stays in place.
    f.grid.setRow(1);
    f.grid.setCol(1);
    QList<int> fromRows;
    f.grid.Sort(how, &fromRows);
    QCOMPARE(f.column(1), sorted);
    QCOMPARE(f.column(0), companions); // whole rows move
    QCOMPARE(f.grid.TextMatrix(0, 1), "H1");
    // The map names each row's old place: the header's own, then the entries'.
    QList<int> expected{0};
    // An entry's old grid row is its key index plus 1. In the ascending case, new row 1 holds ""
    // from old row 3 (index 2 + 1).
    for (const QString &old : companions)
        expected.append(old.toInt() + 1);
    QCOMPARE(fromRows, expected);
}

void TestFlexGrid::colPosition()
{
    Fixture f({{"a", "b", "c", "d"}}, 4);
    // Column 3 gets zero width, which hides it, and column 1 gets width 1500, so the checks below
    // can see that widths move along with the column.
    f.grid.setColWidth(3, 0);
    f.grid.setColWidth(1, 1500);
    f.grid.setColPosition(3, 1); // d goes to 1; b and c shift right
    QCOMPARE(f.grid.TextMatrix(0, 1), "H3");
    QCOMPARE((QStringList{f.grid.TextMatrix(1, 0), f.grid.TextMatrix(1, 1), f.grid.TextMatrix(1, 2),
                          f.grid.TextMatrix(1, 3)}),
             (QStringList{"a", "d", "b", "c"}));
    // The hidden, zero-width column d moved to place 1 and is still hidden there. Width 1500
    // followed b to place 2, and place 3, now holding c, is visible.
    QCOMPARE(f.grid.ColWidth(1), 0);
    QVERIFY(f.grid.horizontalHeader()->isSectionHidden(1));
    QCOMPARE(f.grid.ColWidth(2), 1500);
    QVERIFY(!f.grid.horizontalHeader()->isSectionHidden(3));
    f.grid.setColPosition(0, 3); // a to the end; the others shift left
    QCOMPARE((QStringList{f.grid.TextMatrix(1, 0), f.grid.TextMatrix(1, 1), f.grid.TextMatrix(1, 2),
                          f.grid.TextMatrix(1, 3)}),
             (QStringList{"d", "b", "c", "a"}));
    // d's zero width stays with d, which is now back at place 0.
    QCOMPARE(f.grid.ColWidth(0), 0);
}

// A width too narrow for its column's heading still shows the heading whole,
// ColWidth keeps the width set, and a column the user drags narrower stays so.
void TestFlexGrid::headingKeepsColumnWide()
{
    Fixture f({{"a", "b", "c"}});
    QHeaderView *h = f.grid.horizontalHeader();
    f.grid.setTextMatrix(0, 1, QStringLiteral("Last Name"));
    f.grid.setColWidth(1, 300);
    QVERIFY(h->sectionSize(1) > h->fontMetrics().horizontalAdvance(QStringLiteral("Last Name")));
    QCOMPARE(f.grid.ColWidth(1), 300);
    f.grid.setTextMatrix(0, 1, QStringLiteral("^ Last Name"));
    QVERIFY(h->sectionSize(1) > h->fontMetrics().horizontalAdvance(QStringLiteral("^ Last Name")));
    // This width gives a section of 200 pixels. With the later checks (15 pixels read back as 225,
    // and 1300 as 87), the expected values imply 15 width units per pixel.
    f.grid.setColWidth(2, 3000);
    QCOMPARE(h->sectionSize(2), 200);

    // A resize of the section itself is read back through ColWidth as 15 × 15 = 225.
    h->resizeSection(1, 15); // as the user's drag does
    QCOMPARE(f.grid.ColWidth(1), 225);
    // Changing the heading after a drag does not widen the column again. A later setColWidth
    // applies the heading's minimum once more.
    f.grid.setTextMatrix(0, 1, QStringLiteral("Last Name"));
    QCOMPARE(h->sectionSize(1), 15);
    f.grid.setColWidth(1, 300);
    QVERIFY(h->sectionSize(1) > h->fontMetrics().horizontalAdvance(QStringLiteral("Last Name")));
}

void TestFlexGrid::widthZeroHides()
{
    Fixture f({{"a", "b", "c"}});
    f.grid.setColWidth(2, 0);
    QVERIFY(f.grid.horizontalHeader()->isSectionHidden(2));
    f.grid.setColWidth(2, 1300);
    QVERIFY(!f.grid.horizontalHeader()->isSectionHidden(2));
    // 1300 / 15 ≈ 86.7, which rounds to 87 pixels, while ColWidth still returns the exact 1300
    // that was set.
    QCOMPARE(f.grid.horizontalHeader()->sectionSize(2), 87); // rounded to the pixel
    QCOMPARE(f.grid.ColWidth(2), 1300);
    // Shrinking and growing the grid brings columns back at the default width.
    f.grid.setColWidth(2, 0);
    f.grid.setCols(2);
    f.grid.setCols(3);
    QVERIFY(!f.grid.horizontalHeader()->isSectionHidden(2));
}

void TestFlexGrid::cellColour()
{
    Fixture f({{"a", "b"}, {"c", "d"}});
    f.grid.setRow(2);
    f.grid.setCol(1);
    QCOMPARE(f.grid.CellBackColor(), 0);
    // The integer colour is read back unchanged and also reaches the model as the cell's
    // BackgroundRole.
    f.grid.setCellBackColor(65535);
    QCOMPARE(f.grid.CellBackColor(), 65535);
    QCOMPARE(f.grid.model()->data(f.grid.model()->index(1, 1), Qt::BackgroundRole).value<QColor>(),
             QColor(255, 255, 0));
    f.grid.setCol(0);
    // The colour belongs to the single cell (2,1), so its neighbour (2,0) still reads 0.
    QCOMPARE(f.grid.CellBackColor(), 0);
    f.grid.setCol(1);
    // Clear empties every cell, including the header row, and resets colours, but keeps Rows.
    f.grid.Clear();
    QCOMPARE(f.grid.CellBackColor(), 0);
    QCOMPARE(f.grid.TextMatrix(2, 1), "");
    QCOMPARE(f.grid.TextMatrix(0, 0), "");
    QCOMPARE(f.grid.Rows(), 3);
}

void TestFlexGrid::currentCellEvents()
{
    Fixture f({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    // Extending the selection moves only the selection end: SelChange fires, but LeaveCell and
    // EnterCell do not.
    f.grid.setRowSel(3);
    QCOMPARE(f.log, QStringList{"SelChange(1,0)"});
    f.log.clear();
    f.grid.setRow(2);
    // LeaveCell is logged while Row still reads the old cell. EnterCell and SelChange are logged
    // after the move.
    QCOMPARE(f.log, (QStringList{"LeaveCell(1,0)", "EnterCell(2,0)", "SelChange(2,0)"}));
    QCOMPARE(f.grid.RowSel(), 2); // setting Row collapses the selection
    f.log.clear();
    f.grid.setRow(2); // no move, no events
    QCOMPARE(f.log, QStringList{});
    f.grid.setCol(1);
    QCOMPARE(f.log, (QStringList{"LeaveCell(2,0)", "EnterCell(2,1)", "SelChange(2,1)"}));
    QCOMPARE(f.grid.ColSel(), 1);
}

void TestFlexGrid::mouse()
{
    Fixture f({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    QWidget *vp = f.grid.viewport();
    // A click first moves the current cell and fires its three events. Only then come MouseDown
    // and Click, so handlers of those already see the new cell.
    QTest::mouseClick(vp, Qt::LeftButton, {}, f.cellCentre(2, 1));
    QCOMPARE(f.log, (QStringList{"LeaveCell(1,0)", "EnterCell(2,1)", "SelChange(2,1)", "MouseDown(2,1)",
                                 "Click(2,1)"}));
    // The reported y counts from the top of the whole grid, header included, so any entry row lies
    // below CellHeight.
    QVERIFY(f.lastY > f.grid.CellHeight());
    QVERIFY(f.grid.hasFocus());

    f.log.clear();
    // A shift-click keeps the current row and only extends RowSel, so the log starts with
    // SelChange alone.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, f.cellCentre(3, 1));
    QCOMPARE(f.grid.Row(), 2);
    QCOMPARE(f.grid.RowSel(), 3);
    QCOMPARE(f.log, (QStringList{"SelChange(2,1)", "MouseDown(2,1)", "Click(2,1)"}));

    // Dragging upwards from row 3 to row 1: the selection ends above the current row.
    QTest::mousePress(vp, Qt::LeftButton, {}, f.cellCentre(3, 0));
    // The move event is built by hand so that the left button is reported as held during the move.
    QMouseEvent move(QEvent::MouseMove, f.cellCentre(1, 0), vp->mapToGlobal(f.cellCentre(1, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.cellCentre(1, 0));
    // The press made row 3 current. The drag moved only the selection end, which can lie above the
    // current row.
    QCOMPARE(f.grid.Row(), 3);
    QCOMPARE(f.grid.RowSel(), 1);

    f.log.clear();
    QTest::mouseDClick(vp, Qt::LeftButton, {}, f.cellCentre(1, 1));
    // A double click gives exactly one DblClick, logged on the cell that was double-clicked.
    QCOMPARE(f.log.filter("DblClick(").size(), 1);
    QCOMPARE(f.log.filter("DblClick(1,1)").size(), 1); // on the cell it was made on
    f.log.clear();
    // A release left over after the double click produces no further events.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.cellCentre(1, 1));
    QCOMPARE(f.log, QStringList{});

    // Other buttons do not move the current cell.
    QTest::mouseClick(vp, Qt::RightButton, {}, f.cellCentre(3, 0));
    QCOMPARE(f.grid.Row(), 1);
}

void TestFlexGrid::header()
{
    Fixture f({{"a", "b", "c"}, {"d", "e", "f"}});
    f.grid.setRow(2);
    f.log.clear();
    QHeaderView *h = f.grid.horizontalHeader();
    // The point is the middle of column 2's heading, in header-viewport coordinates.
    const QPoint mid(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, mid);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, mid);
    // The press makes the column current (the row stays) before MouseDown.
    QCOMPARE(f.log, (QStringList{"LeaveCell(2,0)", "EnterCell(2,2)", "SelChange(2,2)", "MouseDown(2,2)",
                                 "Click(2,2)"}));
    // A point in the header reports a y above zero and no more than CellHeight, that is, within
    // the header row.
    QVERIFY(f.lastY <= f.grid.CellHeight());
    QVERIFY(f.lastY > 0);
    // Even the header's bottom pixel row still reports a y within the header row. A right-button
    // press also sends MouseDown.
    const QPoint bottom(mid.x(), h->height() - 1);
    QTest::mousePress(h->viewport(), Qt::RightButton, {}, bottom);
    QVERIFY(f.lastY <= f.grid.CellHeight());
    QTest::mouseRelease(h->viewport(), Qt::RightButton, {}, bottom);
    // The first pixel row of row 1 is below the header.
    QTest::mousePress(f.grid.viewport(), Qt::LeftButton, {}, QPoint(mid.x(), 0));
    QVERIFY(f.lastY > f.grid.CellHeight());
    QTest::mouseRelease(f.grid.viewport(), Qt::LeftButton, {}, QPoint(mid.x(), 0));
}

void TestFlexGrid::keyboard()
{
    Fixture f({{"a", "b", "c", ""}, {"d", "e", "f", ""}}, 4);
    // Column 2 is hidden so that the arrow keys have a column to skip.
    f.grid.setColWidth(2, 0);
    f.grid.setFocus();
    f.grid.setRow(1);
    f.grid.setCol(1);
    QTest::keyClick(&f.grid, Qt::Key_Right);
    QCOMPARE(f.grid.Col(), 3); // the hidden column is skipped
    QTest::keyClick(&f.grid, Qt::Key_Right);
    QCOMPARE(f.grid.Col(), 3); // nothing to the right of the last column
    QTest::keyClick(&f.grid, Qt::Key_Left);
    QCOMPARE(f.grid.Col(), 1);
    QTest::keyClick(&f.grid, Qt::Key_Up);
    QCOMPARE(f.grid.Row(), 1); // the header row is not entered
    QTest::keyClick(&f.grid, Qt::Key_Down, Qt::ShiftModifier);
    // Shift+Down moves only the selection end; the current row stays 1.
    QCOMPARE(f.grid.Row(), 1);
    QCOMPARE(f.grid.RowSel(), 2);
    f.log.clear();
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.grid.Row(), 2);
    // A plain Down both moves the row and fires the same three events as setRow.
    QCOMPARE(f.log, (QStringList{"LeaveCell(1,1)", "EnterCell(2,1)", "SelChange(2,1)"}));
    // Row 2 is the last row, so a further Down has no effect.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.grid.Row(), 2);
}

void TestFlexGrid::scrolling()
{
    QList<QStringList> rows;
    for (int i = 1; i <= 200; ++i)
        rows.append({QString::number(i)});
    Fixture f(rows, 2);
    QCOMPARE(f.grid.TopRow(), 1);
    QVERIFY(f.grid.RowIsVisible(1));
    QVERIFY(!f.grid.RowIsVisible(150));
    // The fixed header row counts as visible whatever the scroll position.
    QVERIFY(f.grid.RowIsVisible(0));
    f.grid.setTopRow(150);
    QCOMPARE(f.grid.TopRow(), 150);
    QVERIFY(f.grid.RowIsVisible(150));
    // TopRow names the first entry row shown below the header, so with TopRow at 150, row 149 is
    // scrolled out of view.
    QVERIFY(!f.grid.RowIsVisible(149));
    // Rows added after the last layout can be scrolled to at once.
    for (int i = 0; i < 50; ++i)
        f.grid.AddItem("more");
    // After 50 AddItem calls there are 251 rows. Row 220 can be made the top row with no event
    // processing in between.
    f.grid.setTopRow(220);
    QCOMPARE(f.grid.TopRow(), 220);

    f.grid.setCols(10);
    // Column 0 is widened to 3000 (200 pixels by the ratio above) so that there is room to scroll
    // sideways; LeftCol then moves to 1 and back to 0.
    f.grid.setColWidth(0, 3000);
    f.grid.setLeftCol(1);
    QCOMPARE(f.grid.LeftCol(), 1);
    f.grid.setLeftCol(0);
    QCOMPARE(f.grid.LeftCol(), 0);
}

void TestFlexGrid::bulkCells()
{
    Fixture f({{"a", "b", "c"}});
    f.grid.setColWidth(2, 0);
    f.grid.setRow(1);
    f.grid.setCellBackColor(65535);
    // setCells replaces every row, including the header row, which is the first list. Rows follows
    // the number of lists, and each list is padded or cut to Cols.
    f.grid.setCells({{"x", "y"}, {"1", "2", "3", "4"}, {"p", "q", "r"}});
    QCOMPARE(f.grid.Rows(), 3);
    QCOMPARE(f.grid.cells(), (QList<QStringList>{{"x", "y", ""}, {"1", "2", "3"}, {"p", "q", "r"}}));
    // Replacing the cells resets the cell colour set just before.
    QCOMPARE(f.grid.CellBackColor(), 0);
    QVERIFY(f.grid.horizontalHeader()->isSectionHidden(2)); // widths belong to the columns, not the cells
    // An empty list throws, since it would leave no rows.
    QVERIFY_THROWS_EXCEPTION(GridError, f.grid.setCells({}));
}

// A cell of several lines keeps them; the grid shows it on its one line.
void TestFlexGrid::lineBreaksShownAsBlanks()
{
    // This grid is never shown. Its shape comes only from FixedRows, Cols and the row count that
    // setCells sets.
    FlexGrid g;
    g.setFixedRows(1);
    g.setCols(2);
    g.setCells({{"Name", "Address"}, {"Kari", "Storgata 1\nOslo\r\nNO\r"}});
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("Storgata 1\nOslo\r\nNO\r"));
    // In the model's display text, each of "\n", "\r\n" and the trailing "\r" becomes one blank,
    // while TextMatrix still returns the stored text unchanged.
    QCOMPARE(g.model()->index(0, 1).data().toString(), QStringLiteral("Storgata 1 Oslo NO "));
    QCOMPARE(g.model()->index(0, 0).data().toString(), QStringLiteral("Kari"));
}

// QTEST_MAIN gives the widget tests the application object they need.
QTEST_MAIN(TestFlexGrid)
#include "tst_flexgrid.moc"
