#include "gui/LogSeries.h"

#include "logging/GraphLabelFormat.h"
#include "logging/PointSeries.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MarkArrowPixels = 8;
// A run of one reading shows as a small ring, there being no line to draw.
constexpr double LonePointRadius = 1.5;

// The first point from `from` on whose time is not before `time`, searched outward from
// from + expected (columns of a steady log hold about the same number of points), so the search
// touches memory near the answer instead of bisecting the whole log.
qsizetype firstPointFrom(const PointSeries &points, qsizetype from, qsizetype end, double time, qsizetype expected)
{
    const auto before = [&points](qsizetype i, double t) { return points.at(i).time < t; };
    const auto lowerBound = [&](qsizetype lo, qsizetype hi) {
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (before(mid, time))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    qsizetype guess = from + std::min<qsizetype>(std::max<qsizetype>(expected, 1), end - from);
    qsizetype step = 1;
    if (guess != end && before(guess, time)) {
        while (step < end - guess && before(guess + step, time)) {
            guess += step;
            step *= 2;
        }
        return lowerBound(guess + 1, guess + std::min(step, end - guess));
    }
    while (step < guess - from && !before(guess - step, time)) {
        guess -= step;
        step *= 2;
    }
    return lowerBound(guess - std::min(step, guess - from), guess);
}

QPointF coordinates(const LogPoint &p)
{
    return {p.time, p.value};
}

// The point of the line from a to b at time t.
QPointF pointAtTime(QPointF a, QPointF b, double t)
{
    if (b.x() == a.x())
        return {t, a.y()};
    return {t, a.y() + (b.y() - a.y()) * (t - a.x()) / (b.x() - a.x())};
}

bool inDomain(double x, QCP::SignDomain domain)
{
    return domain == QCP::sdBoth || (domain == QCP::sdPositive && x > 0) || (domain == QCP::sdNegative && x < 0);
}

} // namespace

LogSeries::LogSeries(QCPAxis *keyAxis, QCPAxis *valueAxis, int labelDecimals)
    : QCPAbstractPlottable(keyAxis, valueAxis), labelDecimals_(labelDecimals)
{
    setSelectable(QCP::stNone);
    setBrush(Qt::NoBrush);
}

void LogSeries::setPoints(const PointSeries *points)
{
    points_ = points;
    hidePointMarks();
}

qsizetype LogSeries::pointCount() const
{
    return points_ ? points_->size() : 0;
}

double LogSeries::keyAt(qsizetype index) const
{
    return points_->at(index).time;
}

std::optional<QCPRange> LogSeries::keySpan() const
{
    if (!points_)
        return std::nullopt;
    const std::optional<AxisSpan> span = points_->timeSpan();
    return span ? std::optional(QCPRange(span->lower, span->upper)) : std::nullopt;
}

std::optional<QCPRange> LogSeries::valueSpan() const
{
    if (!points_)
        return std::nullopt;
    const std::optional<AxisSpan> span = points_->valueSpan();
    return span ? std::optional(QCPRange(span->lower, span->upper)) : std::nullopt;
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

double LogSeries::selectTest(const QPointF &, bool, QVariant *) const
{
    return -1;
}

QCPRange LogSeries::getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain) const
{
    foundRange = false;
    if (inSignDomain == QCP::sdBoth) {
        const std::optional<QCPRange> span = keySpan();
        foundRange = span.has_value();
        return span.value_or(QCPRange());
    }
    // Only a logarithmic axis asks for one sign; a plain scan does (the times grow with the index).
    QCPRange range;
    for (qsizetype i = 0; i < pointCount(); ++i) {
        const double t = keyAt(i);
        if (!inDomain(t, inSignDomain))
            continue;
        range = foundRange ? QCPRange(range.lower, t) : QCPRange(t, t);
        foundRange = true;
    }
    return range;
}

QCPRange LogSeries::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain, const QCPRange &inKeyRange) const
{
    foundRange = false;
    if (!points_)
        return {};
    qsizetype first = 0, end = points_->size();
    if (inKeyRange != QCPRange()) {
        first = points_->firstFrom(inKeyRange.lower);
        end = points_->firstAfter(inKeyRange.upper);
    }
    if (inSignDomain == QCP::sdBoth) {
        const std::optional<AxisSpan> span = points_->valueSpan(first, end);
        foundRange = span.has_value();
        return span ? QCPRange(span->lower, span->upper) : QCPRange();
    }
    QCPRange range;
    for (qsizetype i = first; i < end; ++i) {
        const double v = points_->at(i).value;
        if (!inDomain(v, inSignDomain))
            continue;
        range = foundRange ? QCPRange(std::min(range.lower, v), std::max(range.upper, v)) : QCPRange(v, v);
        foundRange = true;
    }
    return range;
}

// Adaptive sampling with the block figures: each pixel column of more than four points becomes its
// first point, its minimum, its maximum and its last point, so the drawn line has the same
// vertical extent in every column and joins its neighbours where the data does.
QList<QPointF> LogSeries::lineCoordinates(qsizetype first, qsizetype end) const
{
    QList<QPointF> line;
    const QCPAxis *keyAxis = mKeyAxis.data();
    const double pixelSpan = std::abs(keyAxis->coordToPixel(points_->at(first).time) - keyAxis->coordToPixel(points_->at(end - 1).time));
    const double keysPerPixel = std::abs(keyAxis->pixelToCoord(1) - keyAxis->pixelToCoord(0));
    if (double(end - first) < 2 * pixelSpan + 2 || !(keysPerPixel > 0) || keyAxis->scaleType() != QCPAxis::stLinear) {
        line.reserve(end - first);
        for (qsizetype i = first; i < end; ++i)
            line.append(coordinates(points_->at(i)));
        return line;
    }
    line.reserve(4 * (qsizetype(pixelSpan) + 2));
    const double origin = points_->at(first).time;
    qsizetype perColumn = 1;
    for (qsizetype i = first; i < end;) {
        const double column = std::floor((points_->at(i).time - origin) / keysPerPixel);
        const double columnEnd = origin + (column + 1) * keysPerPixel;
        qsizetype next = firstPointFrom(*points_, i, end, columnEnd, perColumn);
        if (next == i)
            ++next;
        perColumn = next - i;
        if (next - i <= 4) {
            for (; i != next; ++i)
                line.append(coordinates(points_->at(i)));
            continue;
        }
        const AxisSpan values = *points_->valueSpan(i, next);
        const double middle = origin + (column + 0.5) * keysPerPixel;
        line.append(coordinates(points_->at(i)));
        line.append(QPointF(middle, values.lower));
        line.append(QPointF(middle, values.upper));
        line.append(coordinates(points_->at(next - 1)));
        i = next;
    }
    return line;
}

void LogSeries::draw(QCPPainter *painter)
{
    if (!points_ || points_->isEmpty() || !mKeyAxis || !mValueAxis || mKeyAxis->range().size() <= 0)
        return;
    const QCPRange view = mKeyAxis->range();
    // The points in view, and one beyond each side so the line runs on to the plot's edges.
    const qsizetype first = std::max<qsizetype>(points_->firstFrom(view.lower) - 1, 0);
    const qsizetype end = std::min(points_->firstAfter(view.upper) + 1, points_->size());
    if (mPen.style() != Qt::NoPen && mPen.color().alpha() != 0) {
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        // No line joins the last point of one run to the first of the next.
        const std::vector<qsizetype> &starts = points_->segmentStarts();
        auto next = std::upper_bound(starts.begin(), starts.end(), first);
        for (qsizetype from = first; from < end;) {
            const qsizetype to = next != starts.end() && *next < end ? *next++ : end;
            drawStretch(painter, from, to);
            from = to;
        }
    }
    if (marksShown_)
        drawPointMarks(painter);
}

void LogSeries::drawStretch(QCPPainter *painter, qsizetype first, qsizetype end) const
{
    const QCPRange view = mKeyAxis->range();
    if (end - first == 1) {
        const LogPoint &p = points_->at(first);
        if (view.contains(p.time))
            painter->drawEllipse(coordsToPixels(p.time, p.value), LonePointRadius, LonePointRadius);
        return;
    }
    QList<QPointF> line = lineCoordinates(first, end);
    // Those two end where the line meets the plot's edges, far off points never reach the painter.
    if (line.size() >= 2 && line.first().x() < view.lower)
        line.first() = pointAtTime(line[0], line[1], view.lower);
    if (line.size() >= 2 && line.last().x() > view.upper)
        line.last() = pointAtTime(line[line.size() - 2], line.last(), view.upper);
    QList<QPointF> pixels;
    pixels.reserve(line.size());
    for (const QPointF &p : line)
        pixels.append(coordsToPixels(p.x(), p.y()));
    painter->drawPolyline(pixels.constData(), int(pixels.size()));
}

void LogSeries::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right() + 5, rect.center().y()));
}

// Each label sits above its point, joined to it by a short line; no frame, no shadow.
void LogSeries::drawPointMarks(QCPPainter *painter) const
{
    const qsizetype end = std::min(marksEnd_, pointCount());
    const QFontMetrics metrics(painter->font());
    for (qsizetype i = std::max<qsizetype>(marksFirst_, 0); i < end; ++i) {
        const LogPoint &p = points_->at(i);
        const QPointF at = coordsToPixels(p.time, p.value);
        const QString text = pointLabelText(p.time, p.value, labelDecimals_);
        const QPointF tip(at.x(), at.y() - MarkArrowPixels);
        painter->setPen(QPen(mPen.color(), 1));
        painter->drawLine(at, tip);
        painter->setPen(QPen(Qt::black));
        const QRectF box(tip.x() - metrics.horizontalAdvance(text) / 2.0 - 2, tip.y() - metrics.height(),
                         metrics.horizontalAdvance(text) + 4, metrics.height());
        painter->drawText(box, Qt::AlignCenter, text);
    }
}
