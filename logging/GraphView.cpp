/*
 * Graph view arithmetic: each function takes spans or points and returns a decision or a new span,
 * touching no widget.
 */
#include "logging/GraphView.h"

#include <cmath>

Qt::Orientations zoomDirection(bool shiftDown, bool ctrlDown)
{
    if (shiftDown)
        return Qt::Vertical;
    if (ctrlDown)
        return Qt::Horizontal | Qt::Vertical;
    return Qt::Horizontal;
}

ZoomDrag classifyZoomDrag(QPoint start, QPoint end)
{
    const QPoint d = end - start;
    // Both axes must move less than MinZoomDragPixels for the drag to be ignored; a long drag
    // along one axis alone still counts.
    if (std::abs(d.x()) < MinZoomDragPixels && std::abs(d.y()) < MinZoomDragPixels)
        return ZoomDrag::None;
    if (d.x() < 0 && d.y() < 0)
        return ZoomDrag::UndoZoom;
    return ZoomDrag::Zoom;
}

AxisSpan keepInsideBounds(AxisSpan view, AxisSpan data)
{
    double shift = 0;
    // View 8..12 over data 0..10 moves by -2 to 6..10. A wider view 2..22 also moves by -2, to
    // 0..20, so the data's start shows.
    if (view.size() <= data.size()) {
        if (view.lower < data.lower)
            shift = data.lower - view.lower;
        else if (view.upper > data.upper)
            shift = data.upper - view.upper;
    } else {
        if (view.lower > data.lower)
            shift = data.lower - view.lower;
        else if (view.upper < data.upper)
            shift = data.upper - view.upper;
    }
    return {view.lower + shift, view.upper + shift};
}

AxisSpan fittedRange(AxisSpan data, double margin)
{
    if (data.upper > data.lower)
        return {data.lower - data.size() * margin, data.upper + data.size() * margin};
    // A single value 50 gets 47.5..52.5; a single 0 gets -1..1.
    const double pad = data.lower != 0 ? std::abs(data.lower) * 0.05 : 1.0;
    return {data.lower - pad, data.upper + pad};
}

bool touchesView(AxisSpan times, AxisSpan view)
{
    return times.lower <= view.upper && times.upper >= view.lower;
}

bool movedVisibly(AxisSpan drawn, AxisSpan now, double pixels)
{
    if (!(drawn.size() > 0) || !(pixels > 0))
        return !(drawn == now);
    // A 100-wide range drawn over 200 pixels counts a move of 0.25 or more.
    const double halfPixel = drawn.size() / pixels / 2;
    return std::abs(now.lower - drawn.lower) >= halfPixel || std::abs(now.upper - drawn.upper) >= halfPixel;
}
