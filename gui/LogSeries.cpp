#include "gui/LogSeries.h"

#include "logging/GraphLabelFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MarkArrowPixels = 8;

using PointIt = QCPGraphDataContainer::const_iterator;

// The first point from `from` on whose time is not before `time`, searched outward from
// from + expected (columns of a steady log hold about the same number of points), so the search
// touches memory near the answer instead of bisecting the whole log.
PointIt firstPointFrom(PointIt from, PointIt end, double time, qsizetype expected)
{
    const auto before = [time](const QCPGraphData &p, double) { return p.key < time; };
    PointIt guess = from + std::min<qsizetype>(std::max<qsizetype>(expected, 1), end - from);
    qsizetype step = 1;
    if (guess != end && guess->key < time) {
        while (step < end - guess && (guess + step)->key < time) {
            guess += step;
            step *= 2;
        }
        return std::lower_bound(guess + 1, guess + std::min(step, end - guess), time, before);
    }
    while (step < guess - from && (guess - step)->key >= time) {
        guess -= step;
        step *= 2;
    }
    return std::lower_bound(guess - std::min(step, guess - from), guess, time, before);
}

bool inTimeOrder(const QVector<QCPGraphData> &points)
{
    return std::is_sorted(points.cbegin(), points.cend(), qcpLessThanSortKey<QCPGraphData>);
}

} // namespace

LogSeries::LogSeries(QCPAxis *keyAxis, QCPAxis *valueAxis, int labelDecimals) : QCPGraph(keyAxis, valueAxis), labelDecimals_(labelDecimals)
{
    setAdaptiveSampling(true);
}

void LogSeries::appendPoints(const QVector<QCPGraphData> &points)
{
    if (points.isEmpty())
        return;
    const bool sorted = inTimeOrder(points);
    const bool atEnd = sorted && (mDataContainer->isEmpty() || (mDataContainer->constEnd() - 1)->key <= points.first().key);
    if (atEnd) {
        // One by one: a batch whose first time equals the newest one's would be merged into the
        // whole series (a copy of every point) where appending it is enough.
        for (const QCPGraphData &p : points) {
            mDataContainer->add(p);
            extremes_.append(p.value);
        }
        return;
    }
    mDataContainer->add(points, sorted);
    // Points from before the newest one were sorted in: their blocks moved, so count them afresh.
    const auto first = mDataContainer->constBegin();
    extremes_.rebuild(mDataContainer->size(), [first](qsizetype i) { return (first + i)->value; });
}

void LogSeries::clearPoints()
{
    mDataContainer->clear();
    extremes_.clear();
    tail_.reset();
    hidePointMarks();
}

std::optional<QCPRange> LogSeries::keySpan() const
{
    if (mDataContainer->isEmpty())
        return std::nullopt;
    return QCPRange(mDataContainer->constBegin()->key, (mDataContainer->constEnd() - 1)->key);
}

std::optional<QCPRange> LogSeries::valueSpan() const
{
    if (mDataContainer->isEmpty())
        return std::nullopt;
    const Extremes e = valueExtremes(mDataContainer->constBegin(), mDataContainer->constEnd());
    return QCPRange(e.min, e.max);
}

void LogSeries::showPointMarks(qsizetype first, qsizetype end)
{
    marksShown_ = true;
    marksFirst_ = first;
    marksEnd_ = end;
}

void LogSeries::hidePointMarks()
{
    marksShown_ = false;
    marksFirst_ = marksEnd_ = 0;
}

Extremes LogSeries::valueExtremes(QCPGraphDataContainer::const_iterator begin, QCPGraphDataContainer::const_iterator end) const
{
    const auto first = mDataContainer->constBegin();
    return extremes_.extremes(begin - first, end - first, [first](qsizetype i) { return (first + i)->value; });
}

QCPRange LogSeries::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain, const QCPRange &inKeyRange) const
{
    if (inSignDomain != QCP::sdBoth)
        return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    auto begin = mDataContainer->constBegin();
    auto end = mDataContainer->constEnd();
    if (inKeyRange != QCPRange()) {
        begin = mDataContainer->findBegin(inKeyRange.lower, false);
        end = mDataContainer->findEnd(inKeyRange.upper, false);
    }
    foundRange = begin < end;
    if (!foundRange)
        return {};
    const Extremes e = valueExtremes(begin, end);
    return {e.min, e.max};
}

// Adaptive sampling with the block extremes: each pixel column of two or more points becomes its
// first point, its minimum, its maximum and its last point, so the drawn line has the same
// vertical extent in every column and joins its neighbours where the data does.
void LogSeries::getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &begin,
                                     const QCPGraphDataContainer::const_iterator &end) const
{
    const QCPAxis *keyAxis = mKeyAxis.data();
    if (!lineData || !keyAxis || begin == end || !mAdaptiveSampling || keyAxis->scaleType() != QCPAxis::stLinear) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    const double pixelSpan = std::abs(keyAxis->coordToPixel(begin->key) - keyAxis->coordToPixel((end - 1)->key));
    const double keysPerPixel = std::abs(keyAxis->pixelToCoord(1) - keyAxis->pixelToCoord(0));
    if (double(end - begin) < 2 * pixelSpan + 2 || !(keysPerPixel > 0)) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    lineData->clear();
    lineData->reserve(4 * (int(pixelSpan) + 2));
    const double origin = begin->key;
    qsizetype perColumn = 1;
    for (auto it = begin; it != end;) {
        const double column = std::floor((it->key - origin) / keysPerPixel);
        const double columnEnd = origin + (column + 1) * keysPerPixel;
        auto next = firstPointFrom(it, end, columnEnd, perColumn);
        if (next == it)
            ++next;
        perColumn = next - it;
        if (next - it <= 4) {
            for (; it != next; ++it)
                lineData->append(*it);
            continue;
        }
        const Extremes e = valueExtremes(it, next);
        const double middle = origin + (column + 0.5) * keysPerPixel;
        lineData->append(*it);
        lineData->append(QCPGraphData(middle, e.min));
        lineData->append(QCPGraphData(middle, e.max));
        lineData->append(*(next - 1));
        it = next;
    }
}

void LogSeries::draw(QCPPainter *painter)
{
    QCPGraph::draw(painter);
    if (marksShown_)
        drawPointMarks(painter);
    tail_ = drawnTail();
}

std::optional<DrawnTail> LogSeries::drawnTail() const
{
    const QCPAxis *keyAxis = mKeyAxis.data();
    if (mDataContainer->isEmpty() || !keyAxis || keyAxis->scaleType() != QCPAxis::stLinear)
        return std::nullopt;
    const auto end = mDataContainer->constEnd();
    const double pixel = std::floor(keyAxis->coordToPixel((end - 1)->key));
    const double a = keyAxis->pixelToCoord(pixel - 1);
    const double b = keyAxis->pixelToCoord(pixel + 1);
    const AxisSpan times{std::min(a, b), std::max(a, b)};
    const Extremes e = valueExtremes(mDataContainer->findBegin(times.lower, false), end);
    return DrawnTail{times, {e.min, e.max}};
}

bool LogSeries::changesDrawing(qsizetype first) const
{
    if (marksShown_ || !tail_)
        return true;
    for (auto it = mDataContainer->constBegin() + first; it != mDataContainer->constEnd(); ++it)
        if (!tail_->holds(it->key, it->value))
            return true;
    return false;
}

// Each label sits above its point, joined to it by a short line; no frame, no shadow.
void LogSeries::drawPointMarks(QCPPainter *painter) const
{
    const qsizetype end = std::min(marksEnd_, pointCount());
    const QFontMetrics metrics(painter->font());
    for (qsizetype i = std::max<qsizetype>(marksFirst_, 0); i < end; ++i) {
        const QCPGraphData &p = *(mDataContainer->constBegin() + i);
        const QPointF at = coordsToPixels(p.key, p.value);
        const QString text = pointLabelText(p.key, p.value, labelDecimals_);
        const QPointF tip(at.x(), at.y() - MarkArrowPixels);
        painter->setPen(QPen(mPen.color(), 1));
        painter->drawLine(at, tip);
        painter->setPen(QPen(Qt::black));
        const QRectF box(tip.x() - metrics.horizontalAdvance(text) / 2.0 - 2, tip.y() - metrics.height(),
                         metrics.horizontalAdvance(text) + 4, metrics.height());
        painter->drawText(box, Qt::AlignCenter, text);
    }
}
