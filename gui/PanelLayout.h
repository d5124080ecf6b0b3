#pragma once

#include "gui/ControlForm.h"

#include <QColor>

// The lamp colours the window's behaviour sets; the layout tables live in PanelLayout.cpp with the
// window's construction.
namespace PanelLayout {

inline constexpr quint32 TxBright = 0xAA00FF00;
inline constexpr quint32 TxDark = 0xAA004400;
inline constexpr quint32 RxBright = 0xAAFF0000;
inline constexpr quint32 RxDark = 0xAA440000;

inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

} // namespace PanelLayout
