#pragma once

#include "gui/CellText.h"

#include <QAbstractItemView>

class QHeaderView;

// A table of rows that all have one fixed height, for logs of any length: the view keeps nothing
// per row, so appending rows, scrolling, painting and resizing cost the same at ten rows or ten
// million (an item view's row header keeps a record per row and walks them all after each
// insertion). The columns sit in a header the user can resize and reorder; a selection takes
// whole rows. The vertical scroll bar counts rows. Cells show the model's display text as the item
// delegate draws a text cell (the model gives no other roles); the view draws that text itself
// (CellText) unless the cell is selected or current, or another delegate paints it.
class LogTableView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit LogTableView(QWidget *parent = nullptr);
    // The header outlives this part of the view while its widgets go: it must no longer call back.
    ~LogTableView() override;

    void setModel(QAbstractItemModel *model) override;
    QHeaderView *horizontalHeader() const { return header_; }

    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int pixels);
    void setColumnWidth(int column, int width);
    // The row at y in the viewport; -1 below the last row or without rows.
    int rowAt(int y) const;

    QModelIndex indexAt(const QPoint &point) const override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // Typing does not search the rows: a search through millions of rows would hold up the window.
    void keyboardSearch(const QString &search) override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int rowCount() const;
    int topRow() const;
    // Rows the viewport shows whole (at least one).
    int wholeRowsInView() const;
    // The row under viewport position y, anywhere above or below the rows that exist.
    qint64 rowAtY(int y) const;
    // The y of a row's top in the viewport, kept within int for rows far out of view.
    int rowY(qint64 row) const;
    QModelIndex cell(int row, int column) const;
    // The first shown column from visual position `visual` on in steps of `step`; -1 if none.
    int shownColumn(int visual, int step) const;
    // The shown column `step` places before or after `column`; `column` itself at either end.
    int columnNextTo(int column, int step) const;

    QHeaderView *header_;
    // The item delegate the view came with: cells it would paint, the view draws itself.
    QAbstractItemDelegate *ownDelegate_ = nullptr;
    CellText cellText_;
    int rowHeight_ = 21;
    bool updatingGeometries_ = false;
};
