/*
 * A table view whose rows all share one height, so no per-row state is kept: the vertical scroll
 * bar's value is the top row's index, and each row's position comes from topRow() and rowHeight_
 * alone. A child QHeaderView lays out the columns; updateGeometries puts it in the viewport's top
 * margin and sizes both scroll bars from the row count and the header's length. Painting, hit
 * tests, selection and cursor moves all go through rowAtY and rowY, which work in 64 bits and
 * clamp, so rows far out of view cannot overflow int. Unselected, non-current cells are drawn by
 * CellText, and the others by their delegate.
 */
#include "gui/LogTableView.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {
// Positions of rows far out of view stay this far from int's limits, so rectangles made from them
// can still be moved and joined.
constexpr qint64 FarPixels = std::numeric_limits<int>::max() / 4;

// A scroll bar that repaints only when it would look different: over a million rows, a row more
// moves the handle by far less than a pixel, yet every change of range or value would repaint it.
// Changes of range and value are looked at once they are all made (a new row changes the range,
// then following it the value).
class RowScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    // Range and value changes are not passed to the base class; they only queue a look check.
    // Every other kind of change goes through as usual.
    void sliderChange(SliderChange change) override
    {
        if (change != SliderRangeChange && change != SliderValueChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        // A check is already queued, and it reads the bar's state when it runs, so it covers this
        // change as well.
        if (lookQueued_)
            return;
        lookQueued_ = true;
        // Queued so it runs after the caller's whole sequence of changes (setRange, then
        // setValue), and compares the final state once.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the comparison, so a change made while repainting can queue a
                // check of its own.
                lookQueued_ = false;
                if (look() != drawn_)
                    update();
            },
            Qt::QueuedConnection);
    }

    void paintEvent(QPaintEvent *event) override
    {
        // Records what was really put on screen, so later checks compare against the pixels shown
        // rather than the last computed look.
        drawn_ = look();
        QScrollBar::paintEvent(event);
    }

private:
    // The handle's place and whether either end is reached (which some styles show on the arrows).
    struct Look {
        QRect handle;
        bool atStart = false, atEnd = false;
        bool operator==(const Look &) const = default;
    };

    // The style derives the handle's rectangle from the range, value and page step that
    // initStyleOption copies into the option.
    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this), value() == minimum(),
                value() == maximum()};
    }

    // Starts as an empty rectangle with both flags false, so the first check after construction
    // finds a difference unless nothing would be drawn.
    Look drawn_;
    bool lookQueued_ = false;
};
} // namespace

// The header is a child of the view, not of its viewport, so it does not scroll with the cells;
// updateGeometries places it.
LogTableView::LogTableView(QWidget *parent) : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this))
{
    header_->setSectionsClickable(true);
    // Any change in column sizes, order or count changes the horizontal scroll range and what the
    // cells look like.
    const auto columnsChanged = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(header_, &QHeaderView::sectionResized, this, columnsChanged);
    connect(header_, &QHeaderView::sectionMoved, this, columnsChanged);
    connect(header_, &QHeaderView::sectionCountChanged, this, columnsChanged);
    connect(header_, &QHeaderView::geometriesChanged, this, columnsChanged);
    // Its value is the top row's index, and its single step is one row.
    setVerticalScrollBar(new RowScrollBar(Qt::Vertical, this));
    setSelectionBehavior(SelectRows);
    setHorizontalScrollMode(ScrollPerPixel);
    setTabKeyNavigation(true);
    // Kept so paintEvent can tell which cells still use the default delegate and can be drawn
    // directly.
    ownDelegate_ = itemDelegate();
}

LogTableView::~LogTableView()
{
    disconnect(header_, nullptr, this, nullptr);
}

void LogTableView::setModel(QAbstractItemModel *model)
{
    header_->setModel(model);
    QAbstractItemView::setModel(model);
}

void LogTableView::setRowHeight(int pixels)
{
    // At least 1, because rowHeight_ is a divisor in wholeRowsInView and rowAtY.
    rowHeight_ = std::max(1, pixels);
    updateGeometries();
    viewport()->update();
}

void LogTableView::setColumnWidth(int column, int width)
{
    header_->resizeSection(column, width);
}

int LogTableView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int LogTableView::topRow() const
{
    return verticalScrollBar()->value();
}

int LogTableView::wholeRowsInView() const
{
    // For example, a 100-pixel viewport with 21-pixel rows holds 4 whole rows. A viewport shorter
    // than one row still counts as 1, so paging always moves.
    return std::max(1, viewport()->height() / rowHeight_);
}

qint64 LogTableView::rowAtY(int y) const
{
    // Rounds toward minus infinity for y above the viewport. With 21-pixel rows, y = -1 gives
    // -((20 + 1) / 21) = -1, the row just above; plain division would give 0. y = -22 gives -2.
    const int rowsDown = y >= 0 ? y / rowHeight_ : -((rowHeight_ - 1 - y) / rowHeight_);
    return qint64(topRow()) + rowsDown;
}

int LogTableView::rowY(qint64 row) const
{
    // The multiplication is done in 64 bits: 200 million rows down at 21 pixels is far past int,
    // and it is clamped to ±FarPixels instead.
    return int(std::clamp((row - topRow()) * rowHeight_, -FarPixels, FarPixels));
}

QModelIndex LogTableView::cell(int row, int column) const
{
    return model() ? model()->index(row, column, rootIndex()) : QModelIndex();
}

int LogTableView::rowAt(int y) const
{
    const qint64 row = rowAtY(y);
    // Negative y also gives -1. For y of 0 or more the row is at least topRow(), so it is never
    // negative.
    return y >= 0 && row < rowCount() ? int(row) : -1;
}

QModelIndex LogTableView::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    const int column = header_->logicalIndexAt(point.x());
    return row < 0 || column < 0 ? QModelIndex() : cell(row, column);
}

QRect LogTableView::visualRect(const QModelIndex &index) const
{
    // Cells under another parent, and cells of hidden columns, have no rectangle.
    if (!index.isValid() || index.parent() != rootIndex() || header_->isSectionHidden(index.column()))
        return {};
    // One pixel of each cell is its grid line.
    return {header_->sectionViewportPosition(index.column()), rowY(index.row()), header_->sectionSize(index.column()) - 1, rowHeight_ - 1};
}

void LogTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int whole = wholeRowsInView();
    int top = topRow();
    switch (hint) {
    case EnsureVisible:
        // For example, with top 100, 10 whole rows and row 115, top becomes 106, so row 115 is the
        // last whole row.
        if (row < top)
            top = row;
        else if (row >= top + whole)
            top = row - whole + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - whole + 1;
        break;
    case PositionAtCenter:
        // For example, row 50 with 10 whole rows gives top 45.
        top = row - whole / 2;
        break;
    }
    // setValue bounds the value to the bar's range, so a negative top near the start
    // (PositionAtBottom, PositionAtCenter) lands on row 0.
    verticalScrollBar()->setValue(top);

    QScrollBar *across = horizontalScrollBar();
    const int left = header_->sectionPosition(index.column());
    const int right = left + header_->sectionSize(index.column());
    const int width = viewport()->width();
    // A column wider than the viewport shows its left edge. For left 300, right 500, width 150 and
    // value 0 the new value is min(300, 350) = 300.
    if (left < across->value())
        across->setValue(left);
    else if (right > across->value() + width)
        across->setValue(std::min(left, right - width));
}

void LogTableView::keyboardSearch(const QString &) {}

int LogTableView::shownColumn(int visual, int step) const
{
    // Walks visual positions in the given direction, maps each one to its logical column, and
    // skips hidden sections.
    for (; visual >= 0 && visual < header_->count(); visual += step) {
        const int column = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(column))
            return column;
    }
    return -1;
}

int LogTableView::columnNextTo(int column, int step) const
{
    // The search starts one step past the column's own visual position; if nothing is shown there,
    // the cursor stays where it is.
    const int next = shownColumn(header_->visualIndex(column) + step, step);
    return next < 0 ? column : next;
}

QModelIndex LogTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int rows = rowCount();
    const int firstColumn = shownColumn(0, 1);
    const int lastColumn = shownColumn(header_->count() - 1, -1);
    if (rows == 0 || firstColumn < 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return cell(std::min(topRow(), rows - 1), firstColumn);
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    // Kept in 64 bits so page moves near the int limits cannot overflow before the clamp at the
    // end.
    qint64 row = current.row();
    int column = current.column();
    switch (cursorAction) {
    case MoveUp:
        --row;
        break;
    case MoveDown:
        ++row;
        break;
    case MovePageUp:
        row -= wholeRowsInView();
        break;
    case MovePageDown:
        row += wholeRowsInView();
        break;
    case MoveHome:
        // Ctrl+Home goes to the first row and keeps the column; plain Home goes to the first shown
        // column and keeps the row.
        if (control)
            row = 0;
        else
            column = firstColumn;
        break;
    case MoveEnd:
        if (control)
            row = rows - 1;
        else
            column = lastColumn;
        break;
    case MoveLeft:
        column = columnNextTo(column, -1);
        break;
    case MoveRight:
        column = columnNextTo(column, 1);
        break;
    case MoveNext: // Tab: along the row, then on to the next row, from the last cell back to the first
        if (column != lastColumn) {
            column = columnNextTo(column, 1);
        } else {
            column = firstColumn;
            // From the last cell of the last row, Tab wraps to row 0 in the first shown column.
            row = row + 1 < rows ? row + 1 : 0;
        }
        break;
    case MovePrevious:
        if (column != firstColumn) {
            column = columnNextTo(column, -1);
        } else {
            column = lastColumn;
            row = row > 0 ? row - 1 : rows - 1;
        }
        break;
    }
    // For example, Page Up from row 3 with 10 whole rows gives -7, which is clamped to row 0.
    return cell(int(std::clamp<qint64>(row, 0, rows - 1)), column);
}

int LogTableView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int LogTableView::verticalOffset() const
{
    // The offset is in pixels and capped at FarPixels, since top row times row height can exceed
    // int on long logs.
    return int(std::min<qint64>(qint64(topRow()) * rowHeight_, FarPixels));
}

bool LogTableView::isIndexHidden(const QModelIndex &index) const
{
    // Only columns can be hidden; every row is always shown.
    return header_->isSectionHidden(index.column());
}

// A selection always takes whole rows, from the rectangle's top to its bottom, whatever its x
// extent.
void LogTableView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel *selection = selectionModel();
    const int rows = rowCount();
    if (!selection || rows == 0)
        return;
    const QRect area = rect.normalized();
    const qint64 first = rowAtY(area.top());
    const qint64 last = rowAtY(area.bottom());
    if (first >= rows || last < 0) { // only the empty space below the rows
        // Selecting an empty range still applies the command, so any Clear flag in it still takes
        // effect.
        selection->select(QItemSelection(), command);
        return;
    }
    // Clamped to existing rows; a drag that starts above the viewport, for example, begins at row
    // 0.
    const int top = int(std::max<qint64>(first, 0));
    const int bottom = int(std::min<qint64>(last, rows - 1));
    // The range runs from logical column 0 to the last logical column, which covers hidden columns
    // too.
    selection->select(QItemSelection(cell(top, 0), cell(bottom, header_->count() - 1)), command);
}

QRegion LogTableView::visualRegionForSelection(const QItemSelection &selection) const
{
    // Only rows on screen are added, so a selection of millions of rows gives at most one
    // screenful of full-width rectangles.
    QRegion region;
    const int top = topRow();
    const int bottom = top + wholeRowsInView(); // the partly shown row too
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, rowY(first), viewport()->width(), (last - first + 1) * rowHeight_);
    }
    return region;
}

void LogTableView::updateGeometries()
{
    // Setting the margins resizes the viewport, which comes back here.
    if (updatingGeometries_)
        return;
    updatingGeometries_ = true;
    // A hidden header takes no space; otherwise its size hint is kept within its minimum and
    // maximum height.
    const int headerHeight = header_->isHidden()
        ? 0
        : std::clamp(header_->sizeHint().height(), header_->minimumHeight(), header_->maximumHeight());
    // Setting the margins lays out the scroll bars again, even when they stay as they are.
    if (viewportMargins() != QMargins(0, headerHeight, 0, 0))
        setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    // The header sits in the top margin, directly above the viewport.
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

    const int whole = wholeRowsInView();
    QScrollBar *down = verticalScrollBar();
    // For example, 1000 rows with 10 whole rows in view gives a maximum of 990, so at the end the
    // last row is the bottom whole row.
    const int last = std::max(0, rowCount() - whole);
    {
        // A longer log only moves the end of a scroll bar already shown, its value staying: nothing
        // for the scroll area to lay out again, which it does on every change of range it hears of.
        const QSignalBlocker quiet(down->minimum() == 0 && down->maximum() > 0 && last >= down->maximum() ? down : nullptr);
        down->setRange(0, last);
    }
    // A page is one viewport of whole rows, so the handle's size shows what share of the rows is
    // in view.
    down->setPageStep(whole);
    down->setSingleStep(1);
    QScrollBar *across = horizontalScrollBar();
    // The horizontal range is in pixels: the header's full length minus the viewport's width.
    across->setRange(0, std::max(0, header_->length() - area.width()));
    across->setPageStep(area.width());
    across->setSingleStep(std::max(1, area.width() / 20));
    // setRange may have clamped the value, so the header offset is set from it afterwards to keep
    // the columns lined up with the cells.
    header_->setOffset(across->value());
    updatingGeometries_ = false;
    QAbstractItemView::updateGeometries();
}

// dy counts rows, because the vertical scroll bar counts rows; it is turned into pixels below.
void LogTableView::scrollContentsBy(int dx, int dy)
{
    if (dx != 0)
        header_->setOffset(horizontalScrollBar()->value());
    // A step of a few rows moves what is drawn and paints only the rows that come into view.
    if (std::abs(dy) < wholeRowsInView())
        viewport()->scroll(dx, dy * rowHeight_);
    else
        viewport()->update();
}

void LogTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The base class runs first; then the scroll range is grown and only the area from the first
    // new row down is repainted.
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    updateGeometries();
    const int y = rowY(start);
    // New rows far below the view get a clamped y of FarPixels and cause no repaint.
    if (y < viewport()->height())
        viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
}

void LogTableView::paintEvent(QPaintEvent *event)
{
    const int rows = rowCount();
    const QRect area = event->rect();
    // Only the rows that meet the exposed rectangle are drawn. For example, with y 0 to 99,
    // 21-pixel rows and top row 500, that is rows 500 to 504, clipped to the rows that exist.
    const qint64 first = std::max<qint64>(rowAtY(area.top()), 0);
    const qint64 last = std::min<qint64>(rowAtY(area.bottom()), rows - 1);
    if (first > last || header_->count() == 0)
        return;

    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Each cell restarts from this state before adding its own selected or focus flags.
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    // The focus frame is drawn only while the view or its viewport has keyboard focus.
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel *selection = selectionModel();
    // Prepared once per paint from the style and options; each plain cell then only draws its
    // text.
    cellText_.prepare(option, style(), this);
    painter.setFont(cellText_.font());
    painter.setPen(cellText_.colour());

    // The columns in view, in the order they are shown.
    struct Column {
        int logical, x, width;
    };
    std::vector<Column> columns;
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        const int x = header_->sectionViewportPosition(logical);
        const int width = header_->sectionSize(logical);
        // Hidden columns, columns of zero width and columns outside the exposed area are left out.
        if (!header_->isSectionHidden(logical) && width > 0 && x + width > area.left() && x <= area.right())
            columns.push_back({logical, x, width});
    }
    for (qint64 row = first; row <= last; ++row) {
        const int y = rowY(row);
        for (const Column &c : columns) {
            const QModelIndex index = cell(int(row), c.logical);
            // One pixel narrower and shorter than the cell, leaving room for the grid lines drawn
            // after all the cells.
            const QRect rect(c.x, y, c.width - 1, rowHeight_ - 1);
            QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
            const bool selected = selection && selection->isSelected(index);
            const bool focused = focus && index == current;
            // A plain cell: its text straight onto the grid, as the item delegate would draw it.
            if (!selected && !focused && delegate == ownDelegate_ && cellText_.draw(painter, rect, index.data().toString()))
                continue;
            option.rect = rect;
            option.state = state;
            if (selected)
                option.state |= QStyle::State_Selected;
            if (focused)
                option.state |= QStyle::State_HasFocus;
            delegate->paint(&painter, option, index);
            // The delegate may change the pen, so it is reset before the next plain cell draws its
            // text.
            painter.setPen(cellText_.colour());
        }
    }

    // Grid lines: under each row, and at the right edge of each column, as far as the rows go.
    const QColor grid = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const int top = rowY(first);
    const int height = int(last - first + 1) * rowHeight_;
    // Row lines end at the last column's right edge in the viewport, or at the exposed area's edge
    // if that comes first.
    const int right = std::min(area.right(), header_->length() - horizontalScrollBar()->value() - 1);
    for (const Column &c : columns)
        painter.fillRect(c.x + c.width - 1, top, 1, height, grid);
    for (qint64 row = first; row <= last; ++row)
        painter.fillRect(area.left(), rowY(row) + rowHeight_ - 1, right - area.left() + 1, 1, grid);
}
