#pragma once

#include "logging/GraphView.h"
#include "common/WindowPlace.h"

#include <QWidget>
#include <qcustomplot.h>
#include <array>
#include <optional>

class GraphPlot;
class LogBook;
struct GraphTitles;
class LogSeries;
class LogViewUpdater;
class QMouseEvent;
class QWheelEvent;

// The log graph window: the log's main readings (left axis) and 2nd readings (right axis) against
// elapsed time. Left-button drag pans inside the data, right-button drag zooms into a rectangle
// (toward the upper left: undo), the wheel zooms, a double-click undoes the zoom; Shift or Ctrl at
// the press make a zoom vertical or two-way. A few points in view carry value labels. It draws the
// log book's points and follows what the log book announces: appended rows in the view updater's
// batches, a cleared or replaced log at once.
class TGraphForm : public QWidget {
    Q_OBJECT
public:
    explicit TGraphForm(const WindowPlace &place);

    // Draws the book's points from now on, appended ones as the updater's batches bring them.
    void follow(const LogBook &book, const LogViewUpdater &updater);
    // Writes the graph at the window's size as PNG or PDF (by extension); "" on success, else why not.
    QString saveImage(const QString &fileName);

    // Chart events.
    void GraphZoom();
    void GraphUndoZoom();
    void GraphScroll();
    void UpdatePointMarks();

    // Whether an axis follows the data (as opposed to a zoomed or panned view).
    bool isAutomatic(const QCPAxis *axis) const;

signals:
    void closed();
    // The time range in view.
    void visibleRangeChanged(double lower, double upper);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildChart();
    void FormMouseDown(QMouseEvent *event);
    void FormMouseWheel(QWheelEvent *event);
    void zoomRectangle(const QRect &rect);
    void legendItemClicked(QCPAbstractLegendItem *item);
    void setAxisTitles(const GraphTitles &titles);
    // Takes what the log gained since the last look; redraws only when that changes what is in view.
    void followLog();
    // The log was cleared or replaced: both series start over, every axis scales automatically.
    void startOver();
    std::optional<AxisSpan> dataBounds(const QCPAxis *axis) const;
    double marginOf(const QCPAxis *axis) const;
    bool fitAutomaticAxes();
    void setAutomatic(const QCPAxis *axis, bool automatic);
    void requestReplot();

    GraphPlot *Graph = nullptr;
    LogSeries *Series1 = nullptr;
    LogSeries *Series2 = nullptr;
    // Whether Shift, respectively Ctrl, was held at the last press or wheel turn on the chart.
    bool ShiftDown = false;
    bool CtrlDown = false;

    const LogBook *book_ = nullptr;
    std::array<QCPAxis *, 3> axes_{}; // time, left, right
    std::array<bool, 3> automatic_{true, true, true};
    // What each series held at the last look.
    std::array<qsizetype, 2> pointsSeen_{};
    std::array<std::optional<QCPRange>, 2> spansSeen_;
    quint64 generationSeen_ = 0;
    bool replotWhenShown_ = true;
};
