#pragma once

#include <QList>
#include <QRect>

// Where a window's frame goes so that it lies wholly inside area (a screen's available area): moved
// in, and first shrunk to the area where it is larger, though not below minimum (the frame of the
// window's smallest size). A frame that still does not fit keeps its top-left corner in the area's.
QRect fitFrame(const QRect &frame, const QRect &area, const QSize &minimum);

// Which of the screens (their geometries) a frame belongs on: the one holding its centre, else
// the one nearest to it; -1 without screens.
qsizetype screenFor(const QRect &frame, const QList<QRect> &screens);
