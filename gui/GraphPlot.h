#pragma once

#include <qcustomplot.h>

// The chart of the log graph window. The window decides what the wheel does (zoom in its direction)
// and checks each pan step, so the chart only reports them.
class GraphPlot : public QCustomPlot {
    Q_OBJECT
public:
    using QCustomPlot::QCustomPlot;

signals:
    // The wheel turned over the chart; the chart itself does nothing with it.
    void wheelTurned(QWheelEvent *event);
    // The mouse moved with the left button held, after the chart panned.
    void dragMoved();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
