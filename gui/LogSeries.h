#pragma once

#include "logging/BlockExtremes.h"
#include "logging/GraphView.h"

#include <qcustomplot.h>
#include <optional>

// One series of the log graph: QCustomPlot's line graph (16 bytes per point, kept in time order)
// with per-block extremes beside it, so adaptive sampling and the value range cost one look per
// block instead of one per point, and with value labels on a stretch of points.
class LogSeries : public QCPGraph {
    Q_OBJECT
public:
    LogSeries(QCPAxis *keyAxis, QCPAxis *valueAxis, int labelDecimals);

    // Every change of the points goes through these two, which keep the extremes in step.
    void appendPoints(const QVector<QCPGraphData> &points);
    void clearPoints();

    qsizetype pointCount() const { return mDataContainer->size(); }
    double keyAt(qsizetype index) const { return (mDataContainer->constBegin() + index)->key; }
    std::optional<QCPRange> keySpan() const;
    std::optional<QCPRange> valueSpan() const;

    // Whether the points from `first` on change what was last drawn: true unless each lies in the
    // newest stretch drawn (DrawnTail) and no labels are shown.
    bool changesDrawing(qsizetype first) const;

    // Labels on points first .. end - 1 (those that exist), or on none.
    void showPointMarks(qsizetype first, qsizetype end);
    void hidePointMarks();
    bool pointMarksShown() const { return marksShown_; }
    qsizetype pointMarksFirst() const { return marksFirst_; }
    qsizetype pointMarksEnd() const { return marksEnd_; }

    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override;

private:
    Extremes valueExtremes(QCPGraphDataContainer::const_iterator begin, QCPGraphDataContainer::const_iterator end) const;
    void drawPointMarks(QCPPainter *painter) const;
    std::optional<DrawnTail> drawnTail() const;

    BlockExtremes extremes_;
    std::optional<DrawnTail> tail_;
    int labelDecimals_;
    bool marksShown_ = false;
    qsizetype marksFirst_ = 0;
    qsizetype marksEnd_ = 0;
};
