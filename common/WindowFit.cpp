#include "common/WindowFit.h"

#include <algorithm>
#include <limits>

namespace {

// One dimension: the frame's start and length inside [areaStart, areaStart + areaLength).
std::pair<int, int> fitSpan(int start, int length, int areaStart, int areaLength, int minimum)
{
    // Past the far edge only: narrowed to the room there, down to half its length, it keeps its
    // place (a log window beside the main window stays beside it instead of moving over it).
    const int areaEnd = areaStart + areaLength;
    if (start >= areaStart && start < areaEnd && start + length > areaEnd) {
        const int room = areaEnd - start;
        if (room >= std::max(minimum, (length + 1) / 2))
            return {start, room};
    }
    length = std::max(std::min(length, areaLength), std::min(minimum, length));
    if (length >= areaLength)
        return {areaStart, length};
    return {std::clamp(start, areaStart, areaStart + areaLength - length), length};
}

// Squared distance from a point to a rectangle (0 inside).
qint64 distance2(const QPoint &p, const QRect &r)
{
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

} // namespace

QRect fitFrame(const QRect &frame, const QRect &area, const QSize &minimum)
{
    const auto [left, width] = fitSpan(frame.left(), frame.width(), area.left(), area.width(), minimum.width());
    const auto [top, height] = fitSpan(frame.top(), frame.height(), area.top(), area.height(), minimum.height());
    return {left, top, width, height};
}

qsizetype screenFor(const QRect &frame, const QList<QRect> &screens)
{
    const QPoint centre = frame.center();
    qsizetype best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const qint64 d = distance2(centre, screens[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}
