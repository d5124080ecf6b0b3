#pragma once

#include <QList>
#include <QRect>

// Where a window's frame goes so that it lies wholly inside area (a screen's available area). A frame
// that only runs past the right or bottom edge is narrowed (shortened) to keep its place, as long as
// it keeps at least half its width (height); otherwise it is moved in, first shrunk to the area
// where it is larger. Never below minimum (the frame of the window's smallest size): a frame that
// still does not fit keeps its top-left corner in the area's.
QRect fitFrame(const QRect &frame, const QRect &area, const QSize &minimum);

// Which of the screens (their geometries) a frame belongs on: the one holding its centre, else
// the one nearest to it; -1 without screens.
qsizetype screenFor(const QRect &frame, const QList<QRect> &screens);
