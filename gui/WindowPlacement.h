#pragma once

#include "common/WindowPlace.h"

#include <QWidget>

// Applies a stored place (left, top, width, height); a window never placed keeps its own.
inline void applyWindowPlace(QWidget *window, const WindowPlace &place)
{
    if (place.width <= 0 || place.height <= 0)
        return;
    window->move(place.left, place.top);
    window->resize(place.width, place.height);
}

inline WindowPlace windowPlace(const QWidget *window)
{
    return {window->x(), window->y(), window->width(), window->height(), window->isVisible()};
}
