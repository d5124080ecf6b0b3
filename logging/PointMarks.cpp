#include "logging/PointMarks.h"

namespace {

// The first index in [0, count) whose time is not before `time` (orEqual false) or after it (orEqual true).
qsizetype firstIndexPast(double time, bool orEqual, qsizetype count, const std::function<double(qsizetype)> &xAt)
{
    qsizetype lo = 0;
    qsizetype hi = count;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        const double x = xAt(mid);
        if (x < time || (orEqual && x == time))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

PointMarks UpdatePointMarks(double lower, double upper, qsizetype count, const std::function<double(qsizetype)> &xAt)
{
    if (count < MinPointsForMarks || count > MaxPointsForMarks)
        return {};
    const qsizetype first = firstIndexPast(lower, false, count, xAt);
    const qsizetype end = firstIndexPast(upper, true, count, xAt);
    if (end - first > MaxMarkedPoints)
        return {PointMarks::Change::Hide, 0, 0};
    return {PointMarks::Change::Show, first, qMax(first, end)};
}
