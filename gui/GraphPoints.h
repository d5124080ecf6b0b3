#pragma once

#include <QVector>
#include <qcustomplot.h>

class LogStore;

// The graph's points of some rows of a log: x the time stamp, y the main reading (main) or the
// 2nd reading (second); a row adds no point to a series where either is not a number. Gathered on
// any thread, so a whole log's points can be made beside the window and handed to it in one step.
struct GraphPoints {
    QVector<QCPGraphData> main;
    QVector<QCPGraphData> second;
};

GraphPoints graphPointsOf(const LogStore &store, qsizetype from, qsizetype to);
