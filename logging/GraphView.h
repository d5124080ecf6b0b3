#pragma once

#include <QPoint>
#include <QtGlobal>

// The graph's view rules: which axes a zoom acts on, what a zoom drag means, how far a pan may go,
// the range an automatically scaled axis takes, and whether new points show in the view.

struct AxisSpan {
    double lower = 0;
    double upper = 0;

    double size() const { return upper - lower; }
    bool operator==(const AxisSpan &) const = default;
};

// Vertical only with Shift, both directions with Ctrl, else horizontal only.
Qt::Orientations zoomDirection(bool shiftDown, bool ctrlDown);

// A right-button drag from start to end: too short to mean anything, a zoom into the rectangle,
// or, dragged toward the upper left, undoing the zoom.
enum class ZoomDrag { None, Zoom, UndoZoom };
inline constexpr int MinZoomDragPixels = 16;
ZoomDrag classifyZoomDrag(QPoint start, QPoint end);

// A panned view kept inside the data: a view narrower than the data stays within it,
// a wider one keeps all of the data in it.
AxisSpan keepInsideBounds(AxisSpan view, AxisSpan data);

// The range of an automatically scaled axis showing data from lower to upper: the data with
// `margin` (a fraction of its size) on each side, widened around a single value so the axis keeps a size.
AxisSpan fittedRange(AxisSpan data, double margin = 0);

// Whether a line through the times from..to crosses the view.
bool touchesView(AxisSpan times, AxisSpan view);

// Whether an axis drawn over `pixels` pixels with the range `drawn` looks different with the range
// `now`: one of its ends moved by half a pixel or more.
bool movedVisibly(AxisSpan drawn, AxisSpan now, double pixels);

// The newest stretch of a drawn series: the times of the last two pixel columns (lower included,
// upper not) and the values its line spans there. A later point inside both changes the drawing by
// at most a pixel at the line's end, which the next redraw takes up.
struct DrawnTail {
    AxisSpan times;
    AxisSpan values;

    bool holds(double time, double value) const
    {
        return time >= times.lower && time < times.upper && value >= values.lower && value <= values.upper;
    }
};
