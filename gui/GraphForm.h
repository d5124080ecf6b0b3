#pragma once

#include "logging/GraphView.h"
#include "common/WindowPlace.h"

#include <QWidget>
#include <array>
#include <optional>

class GraphPlot;
struct GraphPoints;
class LogSeries;
class LogStore;
class QCPAxis;
class QCPAbstractLegendItem;
class QMouseEvent;
class QWheelEvent;

// The log graph window: the log's main readings (left axis) and 2nd readings (right axis) against
// elapsed time. Left-button drag pans inside the data, right-button drag zooms into a rectangle
// (toward the upper left: undo), the wheel zooms, a double-click undoes the zoom; Shift or Ctrl at
// the press make a zoom vertical or two-way. A few points in view carry value labels.
class TGraphForm : public QWidget {
    Q_OBJECT
public:
    explicit TGraphForm(const WindowPlace &place);

    // Empties both series; default axis titles; every axis back to automatic scaling.
    void ResetGraph();
    void setAxisTitles(const QString &left, const QString &right);
    // Adds the points of the rows not seen yet; redraws only when that changes what is on the screen
    // (an axis moves by half a pixel or more, or a point lands outside what the newest pixel column shows).
    void appendFromStore(const LogStore &store);
    // Refills both series from the whole store (after an import, a download or a clear).
    void rebuildFromStore(const LogStore &store);
    // The same with the store's points gathered beforehand (graphPointsOf), off the window's thread.
    void rebuildFromPoints(const GraphPoints &points, const LogStore &store);
    // Writes the graph at the window's size as PNG or PDF (by extension); "" on success, else why not.
    QString saveImage(const QString &fileName);

    // Chart events.
    void GraphZoom();
    void GraphUndoZoom();
    void GraphScroll();
    void UpdatePointMarks();

    GraphPlot *Graph = nullptr;
    LogSeries *Series1 = nullptr;
    LogSeries *Series2 = nullptr;
    // Whether Shift, respectively Ctrl, was held at the last press or wheel turn on the chart.
    bool ShiftDown = false;
    bool CtrlDown = false;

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
    void appendRows(const LogStore &store, qsizetype from, qsizetype to);
    std::optional<AxisSpan> dataBounds(const QCPAxis *axis) const;
    double marginOf(const QCPAxis *axis) const;
    void fitAutomaticAxes();
    // Whether an axis range moved visibly since the graph was last drawn.
    bool axesMovedSinceDrawn() const;
    void setAutomatic(const QCPAxis *axis, bool automatic);
    void requestReplot();

    std::array<QCPAxis *, 3> axes_{}; // time, left, right
    std::array<bool, 3> automatic_{true, true, true};
    std::array<AxisSpan, 3> drawnRanges_{}; // the axes' ranges at the last redraw
    qsizetype rowsSeen_ = 0;
    quint64 generationSeen_ = 0;
    bool replotWhenShown_ = true;
};
