/*
 * Builds the logger window around a QTableView with fixed-height rows and movable, resizable
 * columns, and keeps it at the newest row while follow_ is set. follow_ is written from the
 * vertical scroll bar's value and read when rows are inserted, when the model is reset and when
 * the window is shown. setModel attaches the model, sets the column widths and connects the follow
 * handlers, so it is needed before the table shows or follows anything.
 */
#include "gui/LoggerForm.h"

#include "gui/CloseKeys.h"
#include "gui/WindowPlacement.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Initial widths of logical columns 0 to 3 in pixels, set in setModel.
constexpr int ColumnWidths[] = {57, 152, 100, 100};
constexpr int RowHeight = 21;
} // namespace

TLoggerForm::TLoggerForm(const WindowPlace &place)
{
    setObjectName(QStringLiteral("LoggerForm"));
    setWindowTitle(QStringLiteral("Logger"));
    setAttribute(Qt::WA_QuitOnClose, false);
    addCloseKeys(this);
    keepOnScreen(this);

    LogGrid = new QTableView(this);
    LogGrid->setObjectName(QStringLiteral("LogGrid"));
    LogGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LogGrid->setWordWrap(false);
    LogGrid->setCornerButtonEnabled(false);
    // Every row the same fixed height: the view never measures rows, however many there are.
    QHeaderView *rows = LogGrid->verticalHeader();
    rows->setMinimumSectionSize(RowHeight);
    rows->setDefaultSectionSize(RowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->hide();
    QHeaderView *columns = LogGrid->horizontalHeader();
    columns->setSectionsMovable(true);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    // Following the newest row while the last row is in view; a table scrolled elsewhere stays.
    connect(LogGrid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { follow_ = value >= LogGrid->verticalScrollBar()->maximum(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogGrid);
    resize(440, 235);
    applyWindowPlace(this, place);
}

void TLoggerForm::setModel(QAbstractItemModel *model)
{
    LogGrid->setModel(model);
    for (int c = 0; c < int(std::size(ColumnWidths)); ++c)
        LogGrid->setColumnWidth(c, ColumnWidths[c]);
    // Scrolling to the bottom sets the value to the maximum, so the value handler keeps follow_
    // true and the table goes on following.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (follow_)
            LogGrid->scrollToBottom();
    });
    // A log put in place of another shows its newest rows and follows, as the live table does.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        follow_ = true;
        LogGrid->scrollToBottom();
    });
}

QList<int> TLoggerForm::columnOrder() const
{
    QList<int> order;
    const QHeaderView *header = LogGrid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        order << header->logicalIndex(visual);
    return order;
}

bool TLoggerForm::followsNewest() const
{
    return follow_;
}

void TLoggerForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window that was following when hidden opens at the newest row again.
    if (follow_)
        LogGrid->scrollToBottom();
}

void TLoggerForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Emitted after the base handler, so listeners hear of the close only once the event has been
    // handled.
    emit closed();
}
