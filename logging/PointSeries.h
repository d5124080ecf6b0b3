#pragma once

#include "logging/GraphView.h"
#include "logging/LogSummary.h"

#include <QtGlobal>
#include <array>
#include <memory>
#include <optional>
#include <vector>

// A reading at its time stamp, in seconds.
struct LogPoint {
    double time = 0;
    double value = 0;
    bool operator==(const LogPoint &) const = default;
};

// The points of one data column of the log, kept in time order whatever order they came in (a
// point joins after those of the same time), with the figures of each block of BlockSize points,
// so the extremes and statistics of any stretch cost the points of two partial blocks plus one
// look per whole block. Adding a point later than every other costs a constant. The points live
// in chunks of ChunkSize with their blocks' figures: a growing series never moves the points it
// holds, so no point added costs a copy of the series.
class PointSeries {
public:
    static constexpr qsizetype BlockSize = 256;
    static constexpr int ChunkShift = 14;
    static constexpr qsizetype ChunkSize = qsizetype(1) << ChunkShift;

    PointSeries();
    // Takes the points in any order.
    explicit PointSeries(std::vector<LogPoint> points);
    ~PointSeries();
    PointSeries(PointSeries &&other) noexcept;
    PointSeries &operator=(PointSeries &&other) noexcept;

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const LogPoint &at(qsizetype index) const
    {
        return chunks_[std::size_t(index >> ChunkShift)]->points[std::size_t(index & (ChunkSize - 1))];
    }

    void add(LogPoint point);
    void clear();
    // The next point added begins a new stretch of line: no line joins it to the point before.
    void startSegment();
    // The indexes of the points that begin a stretch of line (the first point is not among them).
    const std::vector<qsizetype> &segmentStarts() const { return segmentStarts_; }

    // The first point whose time is not before `time`, and the first whose time is after it.
    qsizetype firstFrom(double time) const;
    qsizetype firstAfter(double time) const;

    std::optional<AxisSpan> timeSpan() const;
    std::optional<AxisSpan> valueSpan() const;
    // The least and greatest value of points first .. end - 1.
    std::optional<AxisSpan> valueSpan(qsizetype first, qsizetype end) const;

    const LogSummary &summary() const { return total_; }
    // The figures of the points whose times lie in [lower, upper].
    LogSummary summary(double lower, double upper) const;

    qsizetype allocatedBytes() const;

private:
    static constexpr qsizetype BlocksPerChunk = ChunkSize / BlockSize;
    static_assert(ChunkSize % BlockSize == 0);
    struct Chunk {
        std::array<LogPoint, ChunkSize> points;
        std::array<LogSummary, BlocksPerChunk> blocks;
    };

    LogPoint &pointAt(qsizetype index);
    LogSummary &blockAt(qsizetype block);
    const LogSummary &blockAt(qsizetype block) const;
    // Room for one more point at the end.
    void makeRoom();
    // Counts point `index` into its block's figures (the first point of a block starts them).
    int countInBlock(qsizetype index);
    // The first point for which before(point) is false; the points are in time order.
    template <class Before>
    qsizetype firstNot(Before before) const;
    LogSummary scan(qsizetype first, qsizetype end) const;

    std::vector<std::unique_ptr<Chunk>> chunks_;
    qsizetype size_ = 0;
    LogSummary total_;
    std::vector<qsizetype> segmentStarts_;
};
