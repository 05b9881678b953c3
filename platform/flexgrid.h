#pragma once

#include <QList>
#include <QStringList>
#include <QTableView>

#include <stdexcept>

namespace qm {

// Raised by FlexGrid for a row, column or setting outside what the grid holds.
class GridError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FlexGridModel;

// A grid of text cells addressed by (row, column) from 0. With one fixed row,
// row 0 is the header; it stays in place when the other rows scroll or sort.
// The current cell (Row, Col) and the other corner of the selection (RowSel,
// ColSel) are the grid's own state; moving the current cell, by the user or
// from code, raises LeaveCell (still on the old cell) and then EnterCell.
// Widths are twips; a width of 0 hides the column.
class FlexGrid : public QTableView
{
    Q_OBJECT

public:
    // Sort codes: rows ordered by the current column's text, ignoring case.
    static constexpr int SortAscending = 5;
    static constexpr int SortDescending = 6;

    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    int Rows() const;
    void setRows(int n); // at least 1 and not below FixedRows
    int Cols() const;
    void setCols(int n); // at least 1
    int FixedRows() const;
    void setFixedRows(int n); // 0 or 1

    QString TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString &text);
    QString Text() const; // the current cell
    void setText(const QString &text);

    // Setting Row or Col also makes the current cell the whole selection.
    int Row() const { return row_; }
    void setRow(int r);
    int Col() const { return col_; }
    void setCol(int c);
    int RowSel() const { return rowSel_; }
    void setRowSel(int r);
    int ColSel() const { return colSel_; }
    void setColSel(int c);

    // The first scrolling row and column in view.
    int TopRow() const;
    void setTopRow(int r);
    int LeftCol() const;
    void setLeftCol(int c);
    bool RowIsVisible(int r) const; // wholly in view

    int RowHeight(int r) const; // twips; every row has the same height
    int CellHeight() const;     // of the current cell
    // A column is shown at least as wide as its heading's text needs, unless
    // the user dragged it narrower; ColWidth gives the width set.
    int ColWidth(int c) const;
    void setColWidth(int c, int twips); // 0 hides, -1 default

    // Colour of the current cell as 0x00BBGGRR; 0 is the normal background.
    int CellBackColor() const;
    void setCellBackColor(int color);

    // Adds a row whose cells are the TAB-separated fields of item (fields
    // beyond the last column are dropped); at the end or before row index.
    void AddItem(const QString &item);
    void AddItem(const QString &item, int index);
    // Removes a scrolling row; the last one of them cannot be removed.
    void RemoveItem(int r);
    // Empties every cell and restores every cell colour; keeps the shape.
    void Clear();
    // Moves column c to position pos; the columns between shift by one place
    // towards c's old position. Widths and colours travel with their column.
    void setColPosition(int c, int pos);
    // Reorders the scrolling rows by the current column (SortAscending or
    // SortDescending); rows with equal keys keep their order. When given,
    // *fromRows gets, for every row, the row it held before the sort.
    void Sort(int how, QList<int> *fromRows = nullptr);

    // Every cell at once, row 0 first: replaces the rows (Rows becomes
    // rows.size()); each row is cut or padded to Cols. Colours are restored.
    void setCells(QList<QStringList> rows);
    const QList<QStringList> &cells() const;

signals:
    void Click();
    void DblClick();
    void EnterCell();
    void LeaveCell();
    void SelChange();
    // Any mouse press on the grid, header included; x and y in twips from the
    // top-left of the grid's inside (so a press on row 0 has y <= CellHeight()).
    void MouseDown(int button, int shift, double x, double y);
    void KeyDown(int key, int shift); // Qt key code and modifiers
    void KeyPress(int ch);            // a typed character

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkRow(int r) const;
    void checkCol(int c) const;
    bool cellAt(const QPoint &viewportPos, int *r, int *c) const;
    void moveCurrent(int r, int c); // Leave/Enter when it changes; collapses the selection
    void extendSelection(int r, int c);
    void selectionTouched();
    void syncCurrentIndex();
    void applyColumnWidths();
    int headingWidth(int c) const; // pixels
    void layOutNow();
    int nextVisibleCol(int from, int step) const;
    bool onResizeHandle(int x) const;
    void emitMouseDown(QWidget *source, QMouseEvent *e);

    FlexGridModel *model_;
    int row_ = 1;
    int col_ = 0;
    int rowSel_ = 1;
    int colSel_ = 0;
    int rowHeightPx_ = 18;
    QList<int> colWidths_; // twips, -1 default
    QList<bool> widthByUser_; // dragged by the user: shown as it is
    bool applyingWidths_ = false;
    bool mousePressed_ = false;
    bool headerPressed_ = false;
};

} // namespace qm
