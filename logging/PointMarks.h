#pragma once

#include <QtGlobal>
#include <functional>

// Which points of a series carry their value labels, decided from the time range in view.
struct PointMarks {
    enum class Change {
        Keep, // leave the labels as they are
        Hide, // switch the labels of the series off
        Show, // label the points first .. end - 1, and only those
    };
    Change change = Change::Keep;
    qsizetype first = 0;
    qsizetype end = 0;

    bool operator==(const PointMarks &) const = default;
};

// Series of fewer points than this, or of more than MaxPointsForMarks, keep their labels as they are.
inline constexpr qsizetype MinPointsForMarks = 3;
inline constexpr qsizetype MaxPointsForMarks = 100000;
// Labels appear while at most this many points are in view.
inline constexpr qsizetype MaxMarkedPoints = 20;

// lower .. upper is the visible time range; xAt(i) is the time of point i, growing with i.
PointMarks UpdatePointMarks(double lower, double upper, qsizetype count, const std::function<double(qsizetype)> &xAt);
