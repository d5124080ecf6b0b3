#pragma once

#include "logging/GraphView.h"
#include "logging/LogSummary.h"

#include <QtGlobal>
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
// look per whole block. Adding a point later than every other costs a constant.
class PointSeries {
public:
    static constexpr qsizetype BlockSize = 256;

    PointSeries() = default;
    // Takes the points in any order.
    explicit PointSeries(std::vector<LogPoint> points);

    qsizetype size() const { return qsizetype(points_.size()); }
    bool isEmpty() const { return points_.empty(); }
    const LogPoint &at(qsizetype index) const { return points_[std::size_t(index)]; }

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
    void addToBlocks(qsizetype index);
    LogSummary scan(qsizetype first, qsizetype end) const;

    std::vector<LogPoint> points_;
    std::vector<LogSummary> blocks_; // the figures of each run of BlockSize points
    LogSummary total_;
    std::vector<qsizetype> segmentStarts_;
};
