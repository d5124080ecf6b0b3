/*
 * Plots the log's main and second readings as two series over a shared time axis, main on the left
 * value axis and second on the right. Each of the three axes is either automatic, refitted to the
 * visible data whenever points arrive or a series is shown or hidden, or manual after the user
 * zooms it with the wheel or a right-button rectangle; undoing the zoom makes all three automatic
 * again. follow must be called before any update: it points the series at the book's point lists,
 * and followLog then compares the store's generation and each series' point count to start over or
 * just extend. Replots are queued, and held back while the window is hidden.
 */
#include "gui/GraphForm.h"

#include "gui/CheckLegendItem.h"
#include "gui/CloseKeys.h"
#include "gui/GraphImage.h"
#include "logging/GraphLabelFormat.h"
#include "gui/GraphPlot.h"
#include "gui/LogSeries.h"
#include "logging/LogBook.h"
#include "logging/LogViewUpdater.h"
#include "logging/PointMarks.h"
#include "gui/WindowPlacement.h"

#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr QRgb MainColour = 0xFF314E9D;
constexpr QRgb SecondColour = 0xFFED192D;
const QColor WhiteSmoke(0xF5, 0xF5, 0xF5);
// Each wheel notch narrows (forward) or widens (back) the view by this factor.
constexpr double WheelZoomFactor = 0.85;
// The value axes keep the line off the plot's top and bottom edges by this fraction of the data's span.
constexpr double ValueMargin = 0.05;

// toRange and toSpan only copy lower and upper between the plot's range type and AxisSpan.
QCPRange toRange(AxisSpan span)
{
    return {span.lower, span.upper};
}

// Each axis of a graph without points.
const QCPRange EmptyRange(0, 5);

AxisSpan toSpan(const QCPRange &range)
{
    return {range.lower, range.upper};
}

// An empty side yields the other; otherwise the hull of both, so [1,3] and [2,5] give [1,5].
std::optional<AxisSpan> unite(std::optional<AxisSpan> a, const std::optional<QCPRange> &b)
{
    if (!b)
        return a;
    if (!a)
        return toSpan(*b);
    return AxisSpan{std::min(a->lower, b->lower), std::max(a->upper, b->upper)};
}

} // namespace

TGraphForm::TGraphForm(const WindowPlace &place)
{
    setObjectName(QStringLiteral("GraphForm"));
    setWindowTitle(QStringLiteral("K472 Log Graph"));
    resize(1131, 451);
    setAttribute(Qt::WA_QuitOnClose, false);
    addCloseKeys(this);
    keepOnScreen(this);
    buildChart();
    applyWindowPlace(this, place);
}

void TGraphForm::buildChart()
{
    Graph = new GraphPlot(this);
    Graph->setObjectName(QStringLiteral("Graph"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Graph);

    Graph->setLocale(QLocale::c());
    Graph->setBackground(WhiteSmoke);
    Graph->setAutoAddPlottableToLegend(false);
    // Dragging is the only built-in interaction; wheel, rectangle zoom and undo are handled by
    // this window.
    Graph->setInteractions(QCP::iRangeDrag);
    // Row 0 is inserted for the title, which moves the axis rectangle to row 1; the legend column
    // therefore goes to row 1, column 1.
    Graph->plotLayout()->insertRow(0);
    auto *title = new QCPTextElement(Graph, QStringLiteral("Log Data"), QFont(font().family(), 12, QFont::Bold));
    title->setTextColor(Qt::black);
    Graph->plotLayout()->addElement(0, 0, title);

    QCPAxisRect *rect = Graph->axisRect();
    axes_ = {Graph->xAxis, Graph->yAxis, Graph->yAxis2};
    Graph->xAxis->setLabel(GraphTitles().bottom);
    Graph->xAxis->grid()->setSubGridVisible(true);
    Graph->xAxis->grid()->setSubGridPen(QPen(QColor(190, 190, 190), 0, Qt::DotLine));
    Graph->yAxis2->setVisible(true);
    Graph->yAxis->setLabel(GraphTitles().left);
    Graph->yAxis2->setLabel(GraphTitles().right);
    rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    rect->setRangeDragAxes({Graph->xAxis}, {Graph->yAxis, Graph->yAxis2});

    Series1 = new LogSeries(Graph->xAxis, Graph->yAxis, MainValueDecimals);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setName(QStringLiteral("Main"));
    Series1->setPen(QPen(QColor::fromRgba(MainColour)));
    Series2 = new LogSeries(Graph->xAxis, Graph->yAxis2, DefaultValueDecimals);
    Series2->setObjectName(QStringLiteral("Series2"));
    Series2->setName(QStringLiteral("2nd"));
    Series2->setPen(QPen(QColor::fromRgba(SecondColour)));

    // The legend to the right of the plot, one tick-box entry per series, no frame.
    QCPLegend *legend = Graph->legend;
    // The legend leaves the plot's inset layout and moves into a column of its own right of the
    // plot.
    rect->insetLayout()->take(legend);
    rect->insetLayout()->simplify();
    auto *legendColumn = new QCPLayoutGrid;
    Graph->plotLayout()->addElement(1, 1, legendColumn);
    // The tiny stretch factors keep the legend column as narrow as its contents and the legend at
    // its top, with the empty element below taking the rest.
    Graph->plotLayout()->setColumnStretchFactor(1, 0.001);
    legendColumn->addElement(0, 0, legend);
    legendColumn->addElement(1, 0, new QCPLayoutElement(Graph));
    legendColumn->setRowStretchFactor(0, 0.001);
    legend->setVisible(true);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::white);
    // Each entry carries a tick box for one series; clicking it toggles that series in
    // legendItemClicked.
    legend->addItem(new CheckLegendItem(legend, Series1));
    legend->addItem(new CheckLegendItem(legend, Series2));

    QCPSelectionRect *zoomRect = Graph->selectionRect();
    zoomRect->setPen(QPen(QColor(0xC0, 0xC0, 0xC0)));
    zoomRect->setBrush(Qt::NoBrush);

    connect(Graph, &QCustomPlot::mousePress, this, &TGraphForm::FormMouseDown);
    connect(Graph, &GraphPlot::wheelTurned, this, &TGraphForm::FormMouseWheel);
    connect(Graph, &GraphPlot::dragMoved, this, &TGraphForm::GraphScroll);
    connect(zoomRect, &QCPSelectionRect::accepted, this, [this](const QRect &r) { zoomRectangle(r); });
    connect(Graph, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent *event) {
        // A double click on the legend toggles a series and must not also undo the zoom.
        if (Graph->legend->selectTest(event->position(), false) < 0)
            GraphUndoZoom();
    });
    const auto legendClicked = [this](QCPLegend *, QCPAbstractLegendItem *item, QMouseEvent *) { legendItemClicked(item); };
    connect(Graph, &QCustomPlot::legendClick, this, legendClicked);
    // Both click signals toggle the series, so each click the plot reports as a double click still
    // acts.
    connect(Graph, &QCustomPlot::legendDoubleClick, this, legendClicked);
    // Every change of the time range is passed on, also those from refitting or panning.
    connect(Graph->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange &range) { emit visibleRangeChanged(range.lower, range.upper); });
}

double TGraphForm::marginOf(const QCPAxis *axis) const
{
    // The time axis hugs the data; the value axes get the margin.
    return axis == Graph->xAxis ? 0 : ValueMargin;
}

bool TGraphForm::isAutomatic(const QCPAxis *axis) const
{
    // automatic_ is indexed in parallel with axes_; an axis not among them counts as manual.
    for (std::size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i] == axis)
            return automatic_[i];
    return false;
}

void TGraphForm::setAutomatic(const QCPAxis *axis, bool automatic)
{
    for (std::size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i] == axis)
            automatic_[i] = automatic;
}

void TGraphForm::follow(const LogBook &book, const LogViewUpdater &updater)
{
    // The book is kept as a pointer and must outlive this window.
    book_ = &book;
    Series1->setPoints(&book.points().main);
    Series2->setPoints(&book.points().second);
    connect(&updater, &LogViewUpdater::updated, this, &TGraphForm::followLog);
    connect(&book, &LogBook::logReplaced, this, &TGraphForm::followLog);
    connect(&book, &LogBook::headersChanged, this, [this] { setAxisTitles(book_->graphTitles()); });
    startOver();
}

void TGraphForm::setAxisTitles(const GraphTitles &titles)
{
    // Unchanged titles cause no replot.
    if (Graph->yAxis->label() == titles.left && Graph->yAxis2->label() == titles.right && Graph->xAxis->label() == titles.bottom)
        return;
    Graph->yAxis->setLabel(titles.left);
    Graph->yAxis2->setLabel(titles.right);
    Graph->xAxis->setLabel(titles.bottom);
    requestReplot();
}

void TGraphForm::startOver()
{
    // Starting over makes every axis automatic and takes the current counts and spans as what has
    // been seen.
    automatic_.fill(true);
    Series1->hidePointMarks();
    Series2->hidePointMarks();
    generationSeen_ = book_->store().generation();
    pointsSeen_ = {Series1->pointCount(), Series2->pointCount()};
    spansSeen_ = {Series1->keySpan(), Series2->keySpan()};
    setAxisTitles(book_->graphTitles());
    fitAutomaticAxes();
    requestReplot();
}

void TGraphForm::followLog()
{
    // A new store generation means the log was replaced or cleared, so the stored counts no longer
    // describe it.
    if (book_->store().generation() != generationSeen_) {
        startOver();
        return;
    }
    const std::array<LogSeries *, 2> series{Series1, Series2};
    // The stretch of time each shown series gained, from its newest point before.
    std::array<std::optional<AxisSpan>, 2> gained;
    bool grew = false;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const qsizetype count = series[i]->pointCount();
        // A series whose count is unchanged gained nothing.
        if (count == pointsSeen_[i])
            continue;
        grew = true;
        const QCPRange now = *series[i]->keySpan();
        const std::optional<QCPRange> &before = spansSeen_[i];
        // The gain runs from the earlier of the previous newest key and the first new point's key
        // to the new newest key: seen span [0,10], first new point at 11, newest now 15, gives
        // [10,15]. A hidden series gains nothing but its counts are still updated.
        if (series[i]->visible())
            gained[i] = before ? AxisSpan{std::min(before->upper, series[i]->keyAt(pointsSeen_[i])), now.upper} : toSpan(now);
        pointsSeen_[i] = count;
        spansSeen_[i] = now;
    }
    // No new points in either series: nothing to refit or redraw.
    if (!grew)
        return;
    bool changed = fitAutomaticAxes();
    const AxisSpan view = toSpan(Graph->xAxis->range());
    // A zoomed view elsewhere in time is not redrawn for points it cannot show; a replot is needed
    // only if a range changed or new data touches the view.
    for (const std::optional<AxisSpan> &g : gained)
        changed = changed || (g && touchesView(*g, view));
    if (changed)
        requestReplot();
}

std::optional<AxisSpan> TGraphForm::dataBounds(const QCPAxis *axis) const
{
    std::optional<AxisSpan> bounds;
    // Hidden series add nothing; the time axis unites both key spans, and a value axis only takes
    // its own series' values.
    for (const LogSeries *s : {Series1, Series2}) {
        if (!s->visible())
            continue;
        if (axis == Graph->xAxis)
            bounds = unite(bounds, s->keySpan());
        else if (axis == s->valueAxis())
            bounds = unite(bounds, s->valueSpan());
    }
    return bounds;
}

// Sets every automatically scaled axis to its data; true when a range changed.
bool TGraphForm::fitAutomaticAxes()
{
    bool changed = false;
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        if (!automatic_[i])
            continue;
        // An axis without data shows the range an empty graph starts with, not the last log's.
        const std::optional<AxisSpan> bounds = dataBounds(axes_[i]);
        // With no visible data the axis gets EmptyRange, so a cleared log does not keep the old
        // log's scale.
        const QCPRange fitted = bounds ? toRange(fittedRange(*bounds, marginOf(axes_[i]))) : EmptyRange;
        // Setting only differing ranges keeps the result false when nothing moved, which saves a
        // replot in followLog.
        if (axes_[i]->range() != fitted) {
            axes_[i]->setRange(fitted);
            changed = true;
        }
    }
    return changed;
}

void TGraphForm::requestReplot()
{
    // While hidden the replot is only flagged; showEvent does it when the window appears.
    if (!isVisible()) {
        replotWhenShown_ = true;
        return;
    }
    Graph->replot(QCustomPlot::rpQueuedReplot);
}

void TGraphForm::FormMouseDown(QMouseEvent *event)
{
    ShiftDown = event->modifiers().testFlag(Qt::ShiftModifier);
    CtrlDown = event->modifiers().testFlag(Qt::ControlModifier);
    // The right button drags a zoom rectangle inside the plot; the left one pans.
    const bool zoomDrag = event->button() == Qt::RightButton && Graph->axisRect()->rect().contains(event->position().toPoint());
    // The mode is chosen anew at each press: a right press inside the axis rectangle drags a zoom
    // rectangle, anything else leaves dragging to pan.
    Graph->setSelectionRectMode(zoomDrag ? QCP::srmCustom : QCP::srmNone);
}

void TGraphForm::FormMouseWheel(QWheelEvent *event)
{
    ShiftDown = event->modifiers().testFlag(Qt::ShiftModifier);
    CtrlDown = event->modifiers().testFlag(Qt::ControlModifier);
    const QPoint delta = event->angleDelta();
    // 120 angle units make one wheel notch; a wheel with only horizontal movement uses that
    // instead. A delta of 240 gives 2 notches.
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (notches == 0)
        return;
    // Forward notches shrink the range: 2 notches give 0.85 squared, about 0.72; one notch back
    // gives 1/0.85, about 1.18, widening it.
    const double factor = std::pow(WheelZoomFactor, notches);
    const Qt::Orientations direction = zoomDirection(ShiftDown, CtrlDown);
    const QPointF at = event->position();
    for (QCPAxis *axis : axes_) {
        if (!direction.testFlag(axis->orientation()))
            continue;
        // Each axis in the chosen direction scales about the coordinate under the cursor, so that
        // point stays put, and becomes manual.
        axis->scaleRange(factor, axis->pixelToCoord(axis->orientation() == Qt::Horizontal ? at.x() : at.y()));
        setAutomatic(axis, false);
    }
    GraphZoom();
}

void TGraphForm::zoomRectangle(const QRect &rect)
{
    // The press point is the rectangle's top left, the release point its bottom right.
    const QPoint start = rect.topLeft();
    const QPoint end = rect.bottomRight();
    // A drag classified as None only replots, to clear the drawn rectangle; one classified as
    // UndoZoom acts like a double click.
    switch (classifyZoomDrag(start, end)) {
    case ZoomDrag::None:
        Graph->replot(QCustomPlot::rpQueuedReplot);
        return;
    case ZoomDrag::UndoZoom:
        GraphUndoZoom();
        return;
    case ZoomDrag::Zoom:
        break;
    }
    const Qt::Orientations direction = zoomDirection(ShiftDown, CtrlDown);
    QList<QCPAxis *> zoomed;
    for (QCPAxis *axis : axes_) {
        if (direction.testFlag(axis->orientation())) {
            zoomed << axis;
            setAutomatic(axis, false);
        }
    }
    // Normalised, so a rectangle dragged in any direction zooms the same.
    Graph->axisRect()->zoom(QRectF(start, end).normalized(), zoomed);
    GraphZoom();
}

void TGraphForm::GraphZoom()
{
    UpdatePointMarks();
    Graph->replot(QCustomPlot::rpQueuedReplot);
}

void TGraphForm::GraphUndoZoom()
{
    Series1->hidePointMarks();
    Series2->hidePointMarks();
    automatic_.fill(true);
    fitAutomaticAxes();
    Graph->replot(QCustomPlot::rpQueuedReplot);
}

// A pan step: zoomed axes stay inside the data; an axis that follows the data does not move.
void TGraphForm::GraphScroll()
{
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        const std::optional<AxisSpan> bounds = dataBounds(axes_[i]);
        if (!bounds)
            continue;
        const AxisSpan fitted = fittedRange(*bounds, marginOf(axes_[i]));
        // Automatic axes snap back to their fitted range; manual ones keep their width but are
        // clamped inside the fitted data range.
        const AxisSpan allowed = automatic_[i] ? fitted : keepInsideBounds(toSpan(axes_[i]->range()), fitted);
        axes_[i]->setRange(toRange(allowed));
    }
    UpdatePointMarks();
}

void TGraphForm::UpdatePointMarks()
{
    const QCPRange view = Graph->xAxis->range();
    for (LogSeries *s : {Series1, Series2}) {
        // The marks depend on which points fall inside the visible time range; each series is
        // asked for keys by index.
        const PointMarks marks = ::UpdatePointMarks(view.lower, view.upper, s->pointCount(), [s](qsizetype i) { return s->keyAt(i); });
        switch (marks.change) {
        case PointMarks::Change::Keep:
            break;
        case PointMarks::Change::Hide:
            s->hidePointMarks();
            break;
        case PointMarks::Change::Show:
            s->showPointMarks(marks.first, marks.end);
            break;
        }
    }
}

void TGraphForm::legendItemClicked(QCPAbstractLegendItem *item)
{
    auto *entry = qobject_cast<CheckLegendItem *>(item);
    if (!entry)
        return;
    // Hiding or showing a series changes the data bounds, so automatic axes are refitted.
    entry->plottable()->setVisible(!entry->plottable()->visible());
    fitAutomaticAxes();
    Graph->replot(QCustomPlot::rpQueuedReplot);
}

QString TGraphForm::saveImage(const QString &fileName)
{
    return saveGraphImage(Graph, size(), fileName);
}

void TGraphForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // closed is emitted after the base class has handled the close.
    emit closed();
}

void TGraphForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is cleared first, so each deferred replot happens once.
    if (replotWhenShown_) {
        replotWhenShown_ = false;
        Graph->replot(QCustomPlot::rpQueuedReplot);
    }
}
