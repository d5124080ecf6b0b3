#pragma once

#include "common/DisplaySlots.h"

#include <QString>
#include <QStringList>
#include <optional>

inline constexpr int BarOriginPx = 132;
inline constexpr int BarWidthPx = 393;

// The bargraph's memory between updates.
struct BargraphState {
    int zoomDigits = 1;
    double scaleLow = 0;
    double scaleHigh = 0;
    int zeroOffset = 210;
    QString lastScaleUnits;
};

// What one update changes on the panel; an empty optional leaves that element as it is.
struct BargraphView {
    std::optional<QString> minScaleLabel;
    std::optional<QString> maxScaleLabel;
    std::optional<int> zeroLineWidth;
    std::optional<int> barLeft;
    std::optional<int> barWidth;
    std::optional<int> maxMarkerWidth;
    std::optional<int> minMarkerWidth;
    std::optional<QString> maxLabel;
    std::optional<QString> minLabel;
    QStringList trace;
};

// One update after a new main reading: scale ends, zero line, bar, markers and labels.
// Positions are kept within the scale; a scale of zero width places everything at its left end.
BargraphView updateBargraph(BargraphState &state, DisplaySlots &table, const QString &mainUnitsWord);

// Zoom cycles 1, 2, 3 significant digits.
inline void cycleZoom(BargraphState &state)
{
    state.zoomDigits = state.zoomDigits == 3 ? 1 : state.zoomDigits + 1;
}
