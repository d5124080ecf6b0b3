#pragma once

#include "common/WindowPlace.h"

#include <QSize>

class QWidget;

// How far the desktop reaches, to its screens' right and bottom edges: restored places are kept
// within it (on the right screen, fitOnScreen then keeps them wholly on it).
QSize desktopExtent();

// Applies a stored place (left, top, width, height), kept wholly on the available area of the
// screen it belongs on; a window never placed keeps its own.
void applyWindowPlace(QWidget *window, const WindowPlace &place);

WindowPlace windowPlace(const QWidget *window);

// Moves a window, and shrinks it where it is larger, so that it lies wholly on the available area
// of the screen it is on. A window never moved is left where the window manager puts it.
void fitOnScreen(QWidget *window);

// From now on the window is fitted onto its screen each time it is shown, and once more when the
// window manager's frame around it becomes known.
void keepOnScreen(QWidget *window);
