/*
 * Keeps points in fixed chunks of ChunkSize, each chunk also holding the LogSummary of its
 * BlockSize-point blocks, while total_ sums every point. Appending counts the new point into its
 * block and into the total. Adding out of time order shifts the later points and recounts every
 * block from the insert's block on. Searches look first at each chunk's last point and then inside
 * one chunk. Range figures join partial-block scans with whole-block figures.
 */
#include "logging/PointSeries.h"

#include <algorithm>

namespace {

bool earlier(const LogPoint &a, const LogPoint &b)
{
    // Strict less-than lets stable_sort keep equal times in their input order, so a point joins
    // after the others of its time.
    return a.time < b.time;
}

} // namespace

PointSeries::PointSeries() = default;
PointSeries::~PointSeries() = default;
PointSeries::PointSeries(PointSeries &&other) noexcept = default;
PointSeries &PointSeries::operator=(PointSeries &&other) noexcept = default;

PointSeries::PointSeries(std::vector<LogPoint> points)
{
    if (!std::is_sorted(points.begin(), points.end(), earlier))
        std::stable_sort(points.begin(), points.end(), earlier);
    // Only chunk pointers are reserved: 20000 points need (20000 + 16383) / 16384 = 2 chunks.
    chunks_.reserve(std::size_t((qsizetype(points.size()) + ChunkSize - 1) / ChunkSize));
    for (const LogPoint &p : points) {
        makeRoom();
        pointAt(size_++) = p;
        total_.add(p.time, p.value, countInBlock(size_ - 1));
    }
}

LogPoint &PointSeries::pointAt(qsizetype index)
{
    // The shift picks the chunk and the mask the slot: index 16390 is chunk 1, slot 6.
    return chunks_[std::size_t(index >> ChunkShift)]->points[std::size_t(index & (ChunkSize - 1))];
}

LogSummary &PointSeries::blockAt(qsizetype block)
{
    return chunks_[std::size_t(block / BlocksPerChunk)]->blocks[std::size_t(block % BlocksPerChunk)];
}

const LogSummary &PointSeries::blockAt(qsizetype block) const
{
    return chunks_[std::size_t(block / BlocksPerChunk)]->blocks[std::size_t(block % BlocksPerChunk)];
}

void PointSeries::makeRoom()
{
    // A chunk is added only when the existing ones are exactly full. chunks_ holds pointers, so
    // points never move when it grows.
    if (size_ == qsizetype(chunks_.size()) * ChunkSize)
        chunks_.push_back(std::make_unique<Chunk>());
}

int PointSeries::countInBlock(qsizetype index)
{
    LogSummary &block = blockAt(index / BlockSize);
    // The first point of a block resets the block's figures, so recounting from a block's start
    // rebuilds it without stale points. The decimals are returned so the caller can pass them on
    // to total_.
    if (index % BlockSize == 0)
        block = LogSummary();
    const LogPoint &p = at(index);
    const int decimals = LogSummary::decimalsOf(p.value);
    block.add(p.time, p.value, decimals);
    return decimals;
}

void PointSeries::add(LogPoint point)
{
    makeRoom();
    // An equal time goes to the end, after the points already at that time.
    if (size_ == 0 || at(size_ - 1).time <= point.time) {
        pointAt(size_++) = point;
        total_.add(point.time, point.value, countInBlock(size_ - 1));
        return;
    }
    // Earlier than the newest point: the points from its place on move one on, and their blocks
    // are counted afresh.
    const qsizetype place = firstAfter(point.time);
    // The slot at size_ exists because makeRoom ran above.
    for (qsizetype i = size_; i > place; --i)
        pointAt(i) = at(i - 1);
    pointAt(place) = point;
    ++size_;
    // Stretch starts after the insert place move with their points. A start equal to place stays
    // put, so the new point begins that stretch.
    for (qsizetype &start : segmentStarts_)
        if (start > place)
            ++start;
    // Every block from the insert's one on has shifted points. With place 600, recounting starts
    // at 512.
    for (qsizetype i = place / BlockSize * BlockSize; i < size_; ++i)
        countInBlock(i);
    total_.add(point.time, point.value);
}

void PointSeries::clear()
{
    *this = PointSeries();
}

void PointSeries::startSegment()
{
    // No stretch starts at index 0, and repeated calls without a point in between add no
    // duplicate.
    if (size_ > 0 && (segmentStarts_.empty() || segmentStarts_.back() != size_))
        segmentStarts_.push_back(size_);
}

template <class Before>
qsizetype PointSeries::firstNot(Before before) const
{
    // The chunk that holds it: the first whose last point is not before, then the place within.
    std::size_t lo = 0, hi = chunks_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // The last chunk may be partial, hence the min with size_.
        if (before(at(std::min(qsizetype(mid + 1) * ChunkSize, size_) - 1)))
            lo = mid + 1;
        else
            hi = mid;
    }
    // Every point is before the bound, so the answer is size_.
    if (lo == chunks_.size())
        return size_;
    const qsizetype start = qsizetype(lo) * ChunkSize;
    const LogPoint *first = chunks_[lo]->points.data();
    const LogPoint *end = first + std::min(ChunkSize, size_ - start);
    // partition_point needs before to be true for a prefix, which time order gives.
    return start + (std::partition_point(first, end, before) - first);
}

qsizetype PointSeries::firstFrom(double time) const
{
    return firstNot([time](const LogPoint &p) { return p.time < time; });
}

qsizetype PointSeries::firstAfter(double time) const
{
    // With times 1, 2, 2, 3, firstFrom(2) is 1 and firstAfter(2) is 3.
    return firstNot([time](const LogPoint &p) { return p.time <= time; });
}

std::optional<AxisSpan> PointSeries::timeSpan() const
{
    if (size_ == 0)
        return std::nullopt;
    return AxisSpan{at(0).time, at(size_ - 1).time};
}

std::optional<AxisSpan> PointSeries::valueSpan() const
{
    if (size_ == 0)
        return std::nullopt;
    return AxisSpan{total_.min, total_.max};
}

std::optional<AxisSpan> PointSeries::valueSpan(qsizetype first, qsizetype end) const
{
    first = std::max<qsizetype>(first, 0);
    end = std::min(end, size_);
    if (first >= end)
        return std::nullopt;
    AxisSpan span{at(first).value, at(first).value};
    const auto take = [&span](double min, double max) {
        span.lower = std::min(span.lower, min);
        span.upper = std::max(span.upper, max);
    };
    qsizetype i = first;
    // The head runs up to the next block boundary. With first 300 and end 900, the head is
    // 300..511, block 2 covers 512..767, and the tail is 768..899.
    for (const qsizetype to = std::min(end, (first + BlockSize - 1) / BlockSize * BlockSize); i < to; ++i)
        take(at(i).value, at(i).value);
    for (; i + BlockSize <= end; i += BlockSize) {
        const LogSummary &block = blockAt(i / BlockSize);
        take(block.min, block.max);
    }
    for (; i < end; ++i)
        take(at(i).value, at(i).value);
    return span;
}

LogSummary PointSeries::scan(qsizetype first, qsizetype end) const
{
    LogSummary s;
    for (qsizetype i = first; i < end; ++i)
        s.add(at(i).time, at(i).value);
    return s;
}

LogSummary PointSeries::summary(double lower, double upper) const
{
    const qsizetype first = firstFrom(lower);
    const qsizetype end = firstAfter(upper);
    // An empty range gives a default LogSummary.
    if (first >= end)
        return {};
    // The whole series, as a following graph's view holds it: one look, however long the log.
    if (first == 0 && end == size_)
        return total_;
    // Whole blocks begin at first rounded up to a block and end at end rounded down.
    const qsizetype firstWhole = (first + BlockSize - 1) / BlockSize;
    const qsizetype endWhole = end / BlockSize;
    // When no whole block lies inside the range, a plain scan is all that is needed.
    if (firstWhole >= endWhole)
        return scan(first, end);
    LogSummary s = scan(first, firstWhole * BlockSize);
    for (qsizetype b = firstWhole; b < endWhole; ++b)
        s.merge(blockAt(b));
    s.merge(scan(endWhole * BlockSize, end));
    return s;
}

qsizetype PointSeries::allocatedBytes() const
{
    // Counts the chunks and the capacity of both vectors.
    return qsizetype(chunks_.size() * sizeof(Chunk) + chunks_.capacity() * sizeof(chunks_[0])
                     + segmentStarts_.capacity() * sizeof(qsizetype));
}
