#pragma once

#include <qcustomplot.h>
#include <optional>

class PointSeries;

// One series of the log graph, drawn straight from the log's points (kept in time order with
// per-block figures), so a replaced log is shown without copying its points, and adaptive sampling
// and the value range cost one look per block instead of one per point. Each run of the log is a
// line of its own. Carries value labels on a stretch of points.
class LogSeries : public QCPAbstractPlottable {
    Q_OBJECT
public:
    LogSeries(QCPAxis *keyAxis, QCPAxis *valueAxis, int labelDecimals);

    // The points drawn; they belong to the log, which outlives the graph.
    void setPoints(const PointSeries *points);

    qsizetype pointCount() const;
    double keyAt(qsizetype index) const;
    std::optional<QCPRange> keySpan() const;
    std::optional<QCPRange> valueSpan() const;

    // Labels on points first .. end - 1 (those that exist), or on none.
    void showPointMarks(qsizetype first, qsizetype end);
    void hidePointMarks();
    bool pointMarksShown() const { return marksShown_; }
    qsizetype pointMarksFirst() const { return marksFirst_; }
    qsizetype pointMarksEnd() const { return marksEnd_; }

    // Drawing and the data's ranges, as QCustomPlot asks for them; the series cannot be selected.
    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    QList<QPointF> lineCoordinates(qsizetype first, qsizetype end) const;
    // The line through points first .. end - 1, which belong to one run; a lone point as a dot.
    void drawStretch(QCPPainter *painter, qsizetype first, qsizetype end) const;
    void drawPointMarks(QCPPainter *painter) const;

    const PointSeries *points_ = nullptr;
    int labelDecimals_;
    bool marksShown_ = false;
    qsizetype marksFirst_ = 0;
    qsizetype marksEnd_ = 0;
};
