#pragma once

#include "gui/ControlForm.h"

#include <QColor>

// The front panel's layout tables live in PanelLayout.cpp with the window's construction; the
// behaviour of the window reads these.
namespace PanelLayout {

inline constexpr quint32 TxBright = 0xAA00FF00;
inline constexpr quint32 TxDark = 0xAA004400;
inline constexpr quint32 RxBright = 0xAAFF0000;
inline constexpr quint32 RxDark = 0xAA440000;

// Function lamps in the order the mode presentation sets them.
extern PanelShape *TControlForm::*const FunctionLeds[FunctionLedCount];
// Panel keys in the order of the key rules.
extern PanelShape *TControlForm::*const PanelKeys[PanelKeyCount];

// Names an LED for assistive tools: "<function> LED lit" or "... dark".
void setLedAccessibleName(PanelShape *led, bool lit);

inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

} // namespace PanelLayout
