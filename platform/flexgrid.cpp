/*
 * Implements FlexGrid over a table model whose cells list includes the fixed row, so grid row r is
 * model row r - fixedRows, and a fixed row 0 reaches the view only as header data. The grid keeps
 * the current cell and the selection corner itself and copies the normalised range into the model,
 * whose BackgroundRole paints it. It mirrors the current cell into the view's selection model only
 * for the focus frame. Column widths are kept in twips and pushed to header sections by
 * applyColumnWidths, and a flag stops those resizes from being taken for user drags. Mouse and key
 * handlers, and an event filter on the header viewport, turn input into current-cell moves and the
 * grid's signals.
 */
#include "platform/flexgrid.h"

#include "platform/twips.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <numeric>
#include <vector>

namespace qm {

// The cells behind the view. Row 0 is served as the horizontal header when the
// grid has a fixed row; the model's rows are the scrolling rows.
class FlexGridModel : public QAbstractTableModel
{
public:
    explicit FlexGridModel(QObject *parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Counts scrolling rows only: with 3 rows in cells and one fixed row, the view sees 2.
        return parent.isValid() ? 0 : int(cells.size()) - fixedRows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : cols;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Converts the model row to a grid row, because cells and colors are indexed by grid row.
        const int r = index.row() + fixedRows;
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return shownText(cells.at(r).at(c));
        case Qt::BackgroundRole:
            // A nonzero colour takes precedence over the selection highlight; its low byte is red,
            // then green, then blue, so 0x0000FF is pure red.
            if (const int color = colorAt(r, c))
                return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
            if (inSelection(r, c))
                return QApplication::palette().color(QPalette::Highlight);
            return {};
        case Qt::ForegroundRole:
            // Uses highlighted text only where the highlight background was chosen, so coloured
            // cells keep their normal text colour.
            if (!colorAt(r, c) && inSelection(r, c))
                return QApplication::palette().color(QPalette::HighlightedText);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Header text comes from row 0 of cells, and only while a fixed row exists.
        if (orientation != Qt::Horizontal || fixedRows == 0 || section < 0 || section >= cols)
            return {};
        if (role == Qt::DisplayRole)
            return cells.at(0).at(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    // A cell of several lines is shown on its one line, each break a blank.
    static QString shownText(const QString &text)
    {
        if (!text.contains(u'\n') && !text.contains(u'\r'))
            return text;
        QString shown = text;
        // Replaces the CRLF pair first so it becomes one blank, not two: "a\r\nb" gives "a b",
        // while "a\n\nb" gives "a  b".
        shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
        for (QChar &ch : shown)
            if (ch == u'\r' || ch == u'\n')
                ch = u' ';
        return shown;
    }

    int colorAt(int r, int c) const
    {
        const QList<int> &row = colors.at(r);
        // An empty colour row stands for all zeros, so rows that were never coloured store
        // nothing.
        return row.isEmpty() ? 0 : row.at(c);
    }

    bool inSelection(int r, int c) const
    {
        // hasRange is false when the selection is only the current cell, so a lone current cell is
        // never highlighted.
        return hasRange && r >= selTop && r <= selBottom && c >= selLeft && c <= selRight;
    }

    void cellChanged(int r, int c)
    {
        // Row 0 under a fixed row is drawn by the header, so a change there refreshes the header
        // section instead of a cell.
        if (r < fixedRows)
            emit headerDataChanged(Qt::Horizontal, c, c);
        else
            emit dataChanged(index(r - fixedRows, c), index(r - fixedRows, c));
    }

    // Exposed for the grid, which keeps every row exactly `cols` cells long.
    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveColumns;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveColumns;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;

    QList<QStringList> cells;
    QList<QList<int>> colors; // per row: empty while every colour is 0
    int cols = 1;
    int fixedRows = 0;

    // Written by selectionTouched; the bounds are inclusive grid rows and columns.
    bool hasRange = false;
    int selTop = 0, selBottom = 0, selLeft = 0, selRight = 0;
};

namespace {

QStringList blankRow(int cols)
{
    QStringList row;
    // resize fills the row with null QStrings, which read back as empty text.
    row.resize(cols);
    return row;
}

int shiftState(Qt::KeyboardModifiers m)
{
    // Keeps only the Shift, Ctrl and Alt bits, used as the shift argument of MouseDown and
    // KeyDown.
    return int(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

FlexGrid::FlexGrid(QWidget *parent) : QTableView(parent), model_(new FlexGridModel(this))
{
    // Starts at 2 rows by 1 column with row 0 fixed, which matches the initial current cell row_ =
    // 1.
    model_->cells = {blankRow(1), blankRow(1)};
    model_->colors = {{}, {}};
    model_->fixedRows = 1;
    colWidths_ = {-1};
    widthByUser_ = {false};
    setModel(model_);

    setEditTriggers(NoEditTriggers);
    // Turns off the view's own selection; the grid paints its range through the model instead.
    setSelectionMode(NoSelection);
    setTabKeyNavigation(false);
    setAutoScroll(false);
    setSortingEnabled(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);

    // Sets one height for every row, the font height plus 4 pixels, and gives the header the same
    // height so row 0 matches the others.
    rowHeightPx_ = fontMetrics().height() + 4;
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeightPx_);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setFixedHeight(rowHeightPx_);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Header presses are handled in eventFilter, which moves the current column and raises Click.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        // Ignores resizes made by applyColumnWidths; any other resize is a user drag, stored in
        // twips and marked so the heading width no longer sets a minimum.
        if (!applyingWidths_ && c >= 0 && c < colWidths_.size() && size > 0) {
            colWidths_[c] = pxToTwips(size);
            widthByUser_[c] = true;
        }
    });
    // A longer heading (a sort mark, a new book's names) widens its column.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (!applyingWidths_)
            applyColumnWidths();
    });
    // The selection model exists only after setModel, so the focus frame can be placed only from
    // here on.
    syncCurrentIndex();
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::checkRow(int r) const
{
    if (r < 0 || r >= Rows())
        throw GridError("Subscript out of range: row " + std::to_string(r));
}

void FlexGrid::checkCol(int c) const
{
    if (c < 0 || c >= Cols())
        throw GridError("Subscript out of range: column " + std::to_string(c));
}

int FlexGrid::Rows() const { return int(model_->cells.size()); }
int FlexGrid::Cols() const { return model_->cols; }
int FlexGrid::FixedRows() const { return model_->fixedRows; }

void FlexGrid::setRows(int n)
{
    if (n < 1 || n < FixedRows())
        throw GridError("Invalid number of rows: " + std::to_string(n));
    const int old = Rows();
    const int fixed = FixedRows();
    if (n > old) {
        // Model positions leave out the fixed row: going from 3 to 5 rows with one fixed row
        // inserts model rows 2 to 3.
        model_->beginInsertRows({}, old - fixed, n - fixed - 1);
        model_->cells.reserve(n);
        for (int r = old; r < n; ++r) {
            model_->cells.append(blankRow(Cols()));
            model_->colors.append(QList<int>());
        }
        model_->endInsertRows();
    } else if (n < old) {
        // When no scrolling row remains, the model is reset instead of removing a range, and the
        // widths are applied again after the reset.
        if (n > fixed)
            model_->beginRemoveRows({}, n - fixed, old - fixed - 1);
        else
            model_->beginResetModel();
        model_->cells.resize(n);
        model_->colors.resize(n);
        if (n > fixed)
            model_->endRemoveRows();
        else
            model_->endResetModel();
        // Clamps the current row and the selection corner into the shorter grid: row_ 7 becomes 4
        // when Rows drops to 5.
        row_ = std::min(row_, n - 1);
        rowSel_ = std::min(rowSel_, n - 1);
        if (n <= fixed)
            applyColumnWidths();
        selectionTouched();
    }
    syncCurrentIndex();
}

void FlexGrid::setCols(int n)
{
    if (n < 1)
        throw GridError("Invalid number of columns: " + std::to_string(n));
    const int old = Cols();
    if (n == old)
        return;
    // The column insert or remove brackets the resizing of every row and of the width lists, so
    // views see one consistent change.
    if (n > old)
        model_->beginInsertColumns({}, old, n - 1);
    else
        model_->beginRemoveColumns({}, n, old - 1);
    model_->cols = n;
    for (QStringList &row : model_->cells)
        row.resize(n);
    // Uncoloured rows stay empty; coloured rows follow the new width.
    for (QList<int> &row : model_->colors)
        if (!row.isEmpty())
            row.resize(n);
    colWidths_.resize(n, -1);
    widthByUser_.resize(n, false);
    if (n > old)
        model_->endInsertColumns();
    else
        model_->endRemoveColumns();
    if (n > old)
        emit model_->headerDataChanged(Qt::Horizontal, old, n - 1);
    col_ = std::min(col_, n - 1);
    colSel_ = std::min(colSel_, n - 1);
    applyColumnWidths();
    selectionTouched();
    syncCurrentIndex();
}

void FlexGrid::setFixedRows(int n)
{
    if (n < 0 || n > 1 || n > Rows())
        throw GridError("Invalid number of fixed rows: " + std::to_string(n));
    if (n == FixedRows())
        return;
    // Resets the model because every model row shifts by one when row 0 moves between the header
    // and the body.
    model_->beginResetModel();
    model_->fixedRows = n;
    model_->endResetModel();
    horizontalHeader()->setVisible(n == 1);
    applyColumnWidths();
    syncCurrentIndex();
}

QString FlexGrid::TextMatrix(int r, int c) const
{
    checkRow(r);
    checkCol(c);
    return model_->cells.at(r).at(c);
}

void FlexGrid::setTextMatrix(int r, int c, const QString &text)
{
    checkRow(r);
    checkCol(c);
    QString &cell = model_->cells[r][c];
    // Text that is unchanged raises no model change.
    if (cell == text)
        return;
    cell = text;
    model_->cellChanged(r, c);
}

QString FlexGrid::Text() const { return TextMatrix(row_, col_); }
void FlexGrid::setText(const QString &text) { setTextMatrix(row_, col_, text); }

void FlexGrid::setRow(int r)
{
    checkRow(r);
    moveCurrent(r, col_);
}

void FlexGrid::setCol(int c)
{
    checkCol(c);
    moveCurrent(row_, c);
}

void FlexGrid::setRowSel(int r)
{
    checkRow(r);
    extendSelection(r, colSel_);
}

void FlexGrid::setColSel(int c)
{
    checkCol(c);
    extendSelection(rowSel_, c);
}

void FlexGrid::moveCurrent(int r, int c)
{
    // LeaveCell is emitted before row_ and col_ change, so handlers read the old cell; EnterCell
    // follows with the new one.
    const bool moved = r != row_ || c != col_;
    if (moved)
        emit LeaveCell();
    row_ = r;
    col_ = c;
    syncCurrentIndex();
    if (moved)
        emit EnterCell();
    // The current cell alone becomes the selection.
    if (rowSel_ != r || colSel_ != c || moved) {
        rowSel_ = r;
        colSel_ = c;
        selectionTouched();
        emit SelChange();
    }
}

void FlexGrid::extendSelection(int r, int c)
{
    // Setting the same corner again raises no SelChange.
    if (r == rowSel_ && c == colSel_)
        return;
    rowSel_ = r;
    colSel_ = c;
    selectionTouched();
    emit SelChange();
}

void FlexGrid::selectionTouched()
{
    // Normalises the range so inSelection works whichever corner is above or to the left: current
    // (5,2) with corner (3,4) gives rows 3 to 5 and columns 2 to 4.
    model_->hasRange = rowSel_ != row_ || colSel_ != col_;
    model_->selTop = std::min(row_, rowSel_);
    model_->selBottom = std::max(row_, rowSel_);
    model_->selLeft = std::min(col_, colSel_);
    model_->selRight = std::max(col_, colSel_);
    viewport()->update();
}

void FlexGrid::syncCurrentIndex()
{
    // The view's own current index only draws the focus frame.
    if (!selectionModel())
        return;
    // A current cell in the fixed row has no model index, so the focus frame is cleared.
    const QModelIndex idx = row_ >= FixedRows() ? model_->index(row_ - FixedRows(), col_) : QModelIndex();
    if (selectionModel()->currentIndex() != idx)
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
}

void FlexGrid::layOutNow()
{
    // Runs pending layout first, so the section positions used for scrolling are up to date.
    executeDelayedItemsLayout();
    updateGeometries();
}

int FlexGrid::TopRow() const
{
    const int fixed = FixedRows();
    const int first = verticalHeader()->logicalIndexAt(0);
    // logicalIndexAt(0) is -1 when no section lies at the top, as with an empty body; then the
    // first scrolling row is given, or the last row if there is none.
    return first < 0 ? std::min(fixed, Rows() - 1) : first + fixed;
}

void FlexGrid::setTopRow(int r)
{
    checkRow(r);
    // Fixed rows never scroll, so asking for one does nothing.
    if (r < FixedRows())
        return;
    layOutNow();
    // With per-pixel scrolling, the scroll bar value is the row's pixel offset.
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(r - FixedRows()));
}

int FlexGrid::LeftCol() const
{
    const int first = horizontalHeader()->logicalIndexAt(0);
    return first < 0 ? 0 : first;
}

void FlexGrid::setLeftCol(int c)
{
    checkCol(c);
    layOutNow();
    horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(c));
}

bool FlexGrid::RowIsVisible(int r) const
{
    checkRow(r);
    if (r < FixedRows())
        return true;
    const int y = verticalHeader()->sectionViewportPosition(r - FixedRows());
    // The row is wholly in view when its top is at or below the viewport top and its bottom is
    // within the viewport height.
    return y >= 0 && y + rowHeightPx_ <= viewport()->height();
}

int FlexGrid::RowHeight(int r) const
{
    checkRow(r);
    // Every row has the same height; r is only range-checked.
    return pxToTwips(rowHeightPx_);
}

int FlexGrid::CellHeight() const { return RowHeight(row_); }

int FlexGrid::ColWidth(int c) const
{
    checkCol(c);
    const int w = colWidths_.at(c);
    // A stored -1 reports the header's default section size, in twips.
    return w >= 0 ? w : pxToTwips(horizontalHeader()->defaultSectionSize());
}

void FlexGrid::setColWidth(int c, int twips)
{
    checkCol(c);
    if (twips < -1)
        throw GridError("Invalid column width: " + std::to_string(twips));
    colWidths_[c] = twips;
    // A width set from code replaces any user drag, so the heading minimum applies again.
    widthByUser_[c] = false;
    applyColumnWidths();
}

int FlexGrid::headingWidth(int c) const
{
    if (FixedRows() == 0)
        return 0;
    const QHeaderView *h = horizontalHeader();
    const QString text = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    if (text.isEmpty())
        return 0;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // Adds the style's header margin on each side plus 2 pixels to the text advance.
    return h->fontMetrics().horizontalAdvance(text) + 2 * margin + 2;
}

void FlexGrid::applyColumnWidths()
{
    // Raises the flag so the sectionResized and headerDataChanged handlers ignore these resizes.
    applyingWidths_ = true;
    QHeaderView *h = horizontalHeader();
    for (int c = 0; c < Cols(); ++c) {
        const int w = colWidths_.at(c);
        const bool hide = w == 0;
        if (h->isSectionHidden(c) != hide)
            h->setSectionHidden(c, hide);
        if (!hide) {
            // Keeps a nonzero width at no less than 1 pixel, so only a width of exactly 0 hides a
            // column.
            int px = w < 0 ? h->defaultSectionSize() : std::max(1, twipsToPx(w));
            // A column the user dragged keeps its dragged size, even below its heading text.
            if (!widthByUser_.at(c))
                px = std::max(px, headingWidth(c));
            if (h->sectionSize(c) != px)
                h->resizeSection(c, px);
        }
    }
    applyingWidths_ = false;
}

int FlexGrid::CellBackColor() const
{
    checkRow(row_);
    checkCol(col_);
    return model_->colorAt(row_, col_);
}

void FlexGrid::setCellBackColor(int color)
{
    checkRow(row_);
    checkCol(col_);
    QList<int> &row = model_->colors[row_];
    if (row.isEmpty()) {
        // Setting 0 on a row that was never coloured leaves it empty.
        if (color == 0)
            return;
        // The first colour in a row allocates zeros for every column.
        row.resize(Cols());
    }
    row[col_] = color;
    model_->cellChanged(row_, col_);
}

void FlexGrid::AddItem(const QString &item) { AddItem(item, Rows()); }

void FlexGrid::AddItem(const QString &item, int index)
{
    const int fixed = FixedRows();
    // An index equal to Rows appends; a new row cannot go above the fixed row.
    if (index < fixed || index > Rows())
        throw GridError("Invalid row for a new item: " + std::to_string(index));
    // Tab-separated fields fill the columns from the left, and missing fields become empty: "a\tb"
    // in 3 columns gives a, b and an empty cell.
    QStringList row = item.split(u'\t');
    row.resize(Cols());
    model_->beginInsertRows({}, index - fixed, index - fixed);
    model_->cells.insert(index, row);
    model_->colors.insert(index, QList<int>());
    model_->endInsertRows();
    syncCurrentIndex();
}

void FlexGrid::RemoveItem(int r)
{
    const int fixed = FixedRows();
    if (r < fixed || r >= Rows())
        throw GridError("Invalid row to remove: " + std::to_string(r));
    if (Rows() - fixed == 1)
        throw GridError("Cannot remove the last non-fixed row");
    model_->beginRemoveRows({}, r - fixed, r - fixed);
    model_->cells.removeAt(r);
    model_->colors.removeAt(r);
    model_->endRemoveRows();
    // Clamps the current row and the selection corner to the new last row.
    row_ = std::min(row_, Rows() - 1);
    rowSel_ = std::min(rowSel_, Rows() - 1);
    selectionTouched();
    syncCurrentIndex();
}

void FlexGrid::Clear()
{
    for (QStringList &row : model_->cells)
        row.fill(QString());
    for (QList<int> &row : model_->colors)
        row.clear();
    // dataChanged covers the scrolling rows only; the header row is refreshed by the next signal.
    if (model_->rowCount() > 0)
        emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, Cols() - 1));
    emit model_->headerDataChanged(Qt::Horizontal, 0, Cols() - 1);
}

void FlexGrid::setColPosition(int c, int pos)
{
    checkCol(c);
    checkCol(pos);
    if (c == pos)
        return;
    emit model_->layoutAboutToBeChanged();
    for (QStringList &row : model_->cells)
        row.move(c, pos);
    for (QList<int> &row : model_->colors)
        if (!row.isEmpty())
            row.move(c, pos);
    colWidths_.move(c, pos);
    widthByUser_.move(c, pos);
    emit model_->layoutChanged();
    // Any heading may have moved, so all header sections refresh before the widths are applied
    // again.
    emit model_->headerDataChanged(Qt::Horizontal, 0, Cols() - 1);
    applyColumnWidths();
}

void FlexGrid::Sort(int how, QList<int> *fromRows)
{
    if (how != SortAscending && how != SortDescending)
        throw GridError("Unsupported sort: " + std::to_string(how));
    checkCol(col_);
    const int fixed = FixedRows();
    const int n = Rows() - fixed;
    if (fromRows) {
        fromRows->resize(Rows());
        // Fills the identity mapping first, so fixed rows, and grids with fewer than 2 scrolling
        // rows, report each row as its own source.
        std::iota(fromRows->begin(), fromRows->end(), 0);
    }
    if (n < 2)
        return;
    std::vector<QString> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = model_->cells.at(fixed + i).at(col_).toCaseFolded();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    if (how == SortAscending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[b] < keys[a]; });

    emit model_->layoutAboutToBeChanged();
    QList<QStringList> cells;
    QList<QList<int>> colors;
    cells.reserve(Rows());
    colors.reserve(Rows());
    // Carries the fixed rows over first, unchanged.
    for (int r = 0; r < fixed; ++r) {
        cells.append(std::move(model_->cells[r]));
        colors.append(std::move(model_->colors[r]));
    }
    for (int i = 0; i < n; ++i) {
        cells.append(std::move(model_->cells[fixed + order[i]]));
        colors.append(std::move(model_->colors[fixed + order[i]]));
        if (fromRows)
            (*fromRows)[fixed + i] = fixed + order[i];
    }
    model_->cells = std::move(cells);
    model_->colors = std::move(colors);
    emit model_->layoutChanged();
}

void FlexGrid::setCells(QList<QStringList> rows)
{
    // Needs at least one row and room for every fixed row.
    if (rows.size() < 1 || rows.size() < FixedRows())
        throw GridError("Invalid number of rows: " + std::to_string(rows.size()));
    const auto sized = [this](const QStringList &row) { return row.size() == Cols(); };
    if (!std::all_of(rows.cbegin(), rows.cend(), sized)) {
        // Pads or cuts rows only when some row has the wrong length.
        for (QStringList &row : rows)
            if (!sized(row))
                row.resize(Cols());
    }
    model_->beginResetModel();
    model_->cells = std::move(rows);
    // Clears all colours: one empty colour row for each new row.
    model_->colors = QList<QList<int>>(model_->cells.size());
    model_->endResetModel();
    row_ = std::min(row_, Rows() - 1);
    rowSel_ = std::min(rowSel_, Rows() - 1);
    applyColumnWidths();
    selectionTouched();
    syncCurrentIndex();
}

const QList<QStringList> &FlexGrid::cells() const { return model_->cells; }

bool FlexGrid::cellAt(const QPoint &viewportPos, int *r, int *c) const
{
    const QModelIndex idx = indexAt(viewportPos);
    if (!idx.isValid())
        return false;
    *r = idx.row() + FixedRows();
    *c = idx.column();
    return true;
}

void FlexGrid::emitMouseDown(QWidget *source, QMouseEvent *e)
{
    // Twips of the pixel's centre, from the inside of the frame.
    const QPoint p = source->mapTo(this, e->position().toPoint()) - QPoint(frameWidth(), frameWidth());
    // Reports each coordinate as the pixel's twips plus half a pixel, the pixel's centre.
    emit MouseDown(int(e->button()), shiftState(e->modifiers()),
                   p.x() * double(kTwipsPerPixel) + kTwipsPerPixel / 2,
                   p.y() * double(kTwipsPerPixel) + kTwipsPerPixel / 2);
}

void FlexGrid::mousePressEvent(QMouseEvent *e)
{
    setFocus(Qt::MouseFocusReason);
    int r = 0, c = 0;
    // Only a left press on a cell moves the current cell, or extends the selection with Shift; any
    // button still raises MouseDown.
    if (e->button() == Qt::LeftButton && cellAt(e->position().toPoint(), &r, &c)) {
        if (e->modifiers() & Qt::ShiftModifier)
            extendSelection(r, c);
        else
            moveCurrent(r, c);
    }
    // Marks a press that began in the body, so drags extend the selection and the release raises
    // Click.
    mousePressed_ = true;
    emitMouseDown(viewport(), e);
}

void FlexGrid::mouseMoveEvent(QMouseEvent *e)
{
    int r = 0, c = 0;
    if (mousePressed_ && (e->buttons() & Qt::LeftButton) && cellAt(e->position().toPoint(), &r, &c))
        extendSelection(r, c);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *)
{
    // A release with no press from here, as after a double click, raises no Click.
    if (!mousePressed_)
        return;
    mousePressed_ = false;
    emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Its release is no new click.
    int r = 0, c = 0;
    // Moves only when the cell differs, so the second press of a double click raises no Leave,
    // Enter or SelChange.
    if (e->button() == Qt::LeftButton && cellAt(e->position().toPoint(), &r, &c) && (r != row_ || c != col_))
        moveCurrent(r, c);
    mousePressed_ = false;
    emit DblClick();
}

int FlexGrid::nextVisibleCol(int from, int step) const
{
    // Steps over hidden columns; when none is found it returns from, so the cell stays put at an
    // edge.
    for (int c = from + step; c >= 0 && c < Cols(); c += step)
        if (!horizontalHeader()->isSectionHidden(c))
            return c;
    return from;
}

void FlexGrid::keyPressEvent(QKeyEvent *e)
{
    emit KeyDown(e->key(), shiftState(e->modifiers()));
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    // With Shift, movement starts from the selection corner, so repeated Shift+arrow keeps growing
    // the range.
    const int fromRow = extend ? rowSel_ : row_;
    const int fromCol = extend ? colSel_ : col_;
    // Up and PageUp stop at the first scrolling row, or at row 0 when the grid holds only fixed
    // rows.
    const int first = std::min(FixedRows(), Rows() - 1);
    // A page is the number of whole rows that fit, less one, and at least 1: a 200 px viewport
    // with 20 px rows gives 9.
    const int page = std::max(1, viewport()->height() / rowHeightPx_ - 1);
    int r = fromRow;
    int c = fromCol;
    switch (e->key()) {
    case Qt::Key_Left: c = nextVisibleCol(c, -1); break;
    case Qt::Key_Right: c = nextVisibleCol(c, +1); break;
    case Qt::Key_Up: r = std::max(first, r - 1); break;
    case Qt::Key_Down: r = std::min(Rows() - 1, r + 1); break;
    case Qt::Key_PageUp: r = std::max(first, r - page); break;
    case Qt::Key_PageDown: r = std::min(Rows() - 1, r + page); break;
    // Home searches from before column 0 so column 0 itself can count; End searches the same way
    // from past the last column.
    case Qt::Key_Home: c = nextVisibleCol(-1, +1); break;
    case Qt::Key_End: c = nextVisibleCol(Cols(), -1); break;
    default:
        // For any other key, printable text raises KeyPress with its first character, and the
        // event is ignored so Qt can pass it to the parent.
        if (!e->text().isEmpty() && e->text().at(0).isPrint())
            emit KeyPress(e->text().at(0).unicode());
        e->ignore();
        return;
    }
    if (extend)
        extendSelection(r, c);
    else
        moveCurrent(r, c);
    // Scrolls only to scrolling rows; the fixed row is always in view.
    if (r >= FixedRows())
        scrollTo(model_->index(r - FixedRows(), c));
    e->accept();
}

void FlexGrid::focusInEvent(QFocusEvent *e)
{
    // The view would put its focus frame on the first cell; it belongs on ours.
    QTableView::focusInEvent(e);
    syncCurrentIndex();
}

bool FlexGrid::onResizeHandle(int x) const
{
    // Within a few pixels of a section edge the header resizes instead.
    const QHeaderView *h = horizontalHeader();
    const int c = h->logicalIndexAt(x);
    if (c < 0)
        return false;
    const int left = h->sectionViewportPosition(c);
    const int right = left + h->sectionSize(c);
    const int grip = 4;
    // A press near a column's left edge counts as a grip only when that column is not first in
    // visual order; near the right edge it always counts.
    return x - left < grip ? h->visualIndex(c) > 0 : right - x <= grip;
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != horizontalHeader()->viewport())
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        const int x = e->position().toPoint().x();
        // Returning false lets the header resize the section from the grip itself.
        if (onResizeHandle(x))
            return false;
        setFocus(Qt::MouseFocusReason);
        const int c = horizontalHeader()->logicalIndexAt(x);
        // A header press keeps the current row and moves to the clicked column.
        if (c >= 0)
            moveCurrent(row_, c);
        headerPressed_ = true;
        emitMouseDown(horizontalHeader()->viewport(), e);
        // Consumes the event so the header does not run its own press handling.
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Only a release that follows a press handled here raises Click.
        if (!headerPressed_)
            return false;
        headerPressed_ = false;
        emit Click();
        return true;
    default:
        return QTableView::eventFilter(watched, event);
    }
}

} // namespace qm
