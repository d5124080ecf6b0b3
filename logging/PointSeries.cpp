#include "logging/PointSeries.h"

#include <algorithm>

namespace {

bool earlier(const LogPoint &a, const LogPoint &b)
{
    return a.time < b.time;
}

} // namespace

PointSeries::PointSeries(std::vector<LogPoint> points) : points_(std::move(points))
{
    if (!std::is_sorted(points_.begin(), points_.end(), earlier))
        std::stable_sort(points_.begin(), points_.end(), earlier);
    blocks_.reserve(std::size_t((size() + BlockSize - 1) / BlockSize));
    for (qsizetype i = 0; i < size(); ++i)
        addToBlocks(i);
}

void PointSeries::addToBlocks(qsizetype index)
{
    if (index % BlockSize == 0)
        blocks_.emplace_back();
    const LogPoint &p = points_[std::size_t(index)];
    const int decimals = LogSummary::decimalsOf(p.value);
    blocks_.back().add(p.time, p.value, decimals);
    total_.add(p.time, p.value, decimals);
}

void PointSeries::add(LogPoint point)
{
    if (points_.empty() || points_.back().time <= point.time) {
        points_.push_back(point);
        addToBlocks(size() - 1);
        return;
    }
    // Earlier than the newest point: the blocks from its place on are counted afresh.
    const qsizetype at = firstAfter(point.time);
    points_.insert(points_.begin() + at, point);
    for (qsizetype &start : segmentStarts_)
        if (start > at)
            ++start;
    const qsizetype blockStart = at / BlockSize * BlockSize;
    blocks_.resize(std::size_t(at / BlockSize));
    const LogSummary total = total_;
    for (qsizetype i = blockStart; i < size(); ++i)
        addToBlocks(i);
    total_ = total;
    total_.add(point.time, point.value);
}

void PointSeries::clear()
{
    *this = PointSeries();
}

void PointSeries::startSegment()
{
    if (!points_.empty() && (segmentStarts_.empty() || segmentStarts_.back() != size()))
        segmentStarts_.push_back(size());
}

qsizetype PointSeries::firstFrom(double time) const
{
    return std::lower_bound(points_.begin(), points_.end(), LogPoint{time, 0}, earlier) - points_.begin();
}

qsizetype PointSeries::firstAfter(double time) const
{
    return std::upper_bound(points_.begin(), points_.end(), LogPoint{time, 0}, earlier) - points_.begin();
}

std::optional<AxisSpan> PointSeries::timeSpan() const
{
    if (points_.empty())
        return std::nullopt;
    return AxisSpan{points_.front().time, points_.back().time};
}

std::optional<AxisSpan> PointSeries::valueSpan() const
{
    if (points_.empty())
        return std::nullopt;
    return AxisSpan{total_.min, total_.max};
}

std::optional<AxisSpan> PointSeries::valueSpan(qsizetype first, qsizetype end) const
{
    first = std::max<qsizetype>(first, 0);
    end = std::min(end, size());
    if (first >= end)
        return std::nullopt;
    AxisSpan span{points_[std::size_t(first)].value, points_[std::size_t(first)].value};
    const auto take = [&span](double min, double max) {
        span.lower = std::min(span.lower, min);
        span.upper = std::max(span.upper, max);
    };
    qsizetype i = first;
    for (const qsizetype to = std::min(end, (first + BlockSize - 1) / BlockSize * BlockSize); i < to; ++i)
        take(points_[std::size_t(i)].value, points_[std::size_t(i)].value);
    for (; i + BlockSize <= end; i += BlockSize) {
        const LogSummary &block = blocks_[std::size_t(i / BlockSize)];
        take(block.min, block.max);
    }
    for (; i < end; ++i)
        take(points_[std::size_t(i)].value, points_[std::size_t(i)].value);
    return span;
}

LogSummary PointSeries::scan(qsizetype first, qsizetype end) const
{
    LogSummary s;
    for (qsizetype i = first; i < end; ++i)
        s.add(points_[std::size_t(i)].time, points_[std::size_t(i)].value);
    return s;
}

LogSummary PointSeries::summary(double lower, double upper) const
{
    const qsizetype first = firstFrom(lower);
    const qsizetype end = firstAfter(upper);
    if (first >= end)
        return {};
    // The whole series, as a following graph's view holds it: one look, however long the log.
    if (first == 0 && end == size())
        return total_;
    const qsizetype firstWhole = (first + BlockSize - 1) / BlockSize;
    const qsizetype endWhole = end / BlockSize;
    if (firstWhole >= endWhole)
        return scan(first, end);
    LogSummary s = scan(first, firstWhole * BlockSize);
    for (qsizetype b = firstWhole; b < endWhole; ++b)
        s.merge(blocks_[std::size_t(b)]);
    s.merge(scan(endWhole * BlockSize, end));
    return s;
}

qsizetype PointSeries::allocatedBytes() const
{
    return qsizetype(points_.capacity() * sizeof(LogPoint) + blocks_.capacity() * sizeof(LogSummary)
                     + segmentStarts_.capacity() * sizeof(qsizetype));
}
