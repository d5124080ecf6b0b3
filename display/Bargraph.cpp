#include "display/Bargraph.h"

#include "common/NumberText.h"
#include "display/ReadingParser.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Pixels for a fraction of the scale, kept within it; a fraction that is no number gives 0.
int scalePixels(double fraction)
{
    if (!std::isfinite(fraction))
        return 0;
    // Truncated and then clamped to [0, BarWidthPx]. A fraction of 0.25 gives 98 of the 393
    // pixels.
    return int(std::clamp(std::trunc(fraction * BarWidthPx), 0.0, double(BarWidthPx)));
}

int position(double v, const BargraphState &s)
{
    const double span = s.scaleHigh - s.scaleLow;
    // A scale of zero or negative span puts every position at 0.
    return span > 0 ? scalePixels(std::fabs(v - s.scaleLow) / span) : 0;
}

} // namespace

BargraphView updateBargraph(BargraphState &st, DisplaySlots &table, const QString &mainUnitsWord)
{
    BargraphView view;
    // The first call with non-empty units also takes this path, because lastScaleUnits starts
    // empty.
    if (mainUnitsWord != st.lastScaleUnits) {
        // New units: the extremes start again from the next reading; until then nothing is drawn.
        table.resetMinMax();
        table.resetBargraphMemory();
        st.lastScaleUnits = mainUnitsWord;
        view.trace << QStringLiteral("Min/Max reset");
        view.minScaleLabel = view.maxScaleLabel = view.minLabel = view.maxLabel = QStringLiteral("--");
        view.barWidth = view.zeroLineWidth = view.minMarkerWidth = view.maxMarkerWidth = 0;
        return view;
    }

    const double minimum = table.minReading;
    const double maximum = table.maxReading;
    // The rounding mode depends on the sign of each extreme, so positive and non-positive ends
    // round in different directions.
    st.scaleLow = RoundSignificant(minimum, st.zoomDigits, minimum > 0 ? RoundDown : RoundOutward);
    st.scaleHigh = RoundSignificant(maximum, st.zoomDigits, maximum > 0 ? RoundOutward : RoundDown);

    // Only the high end's comparison happens here; the low end's change is folded in just below,
    // together with its label.
    bool scaleChanged = st.scaleHigh != table.lastScaleHigh;
    if (st.scaleLow != table.lastScaleLow) {
        scaleChanged = true;
        FormatReading(table, st.scaleLow, mainUnitsWord, SlotScaleLow, 0);
        view.minScaleLabel = table.readingText[SlotScaleLow] + table.unitsText[SlotScaleLow];
    }
    if (st.scaleHigh != table.lastScaleHigh) {
        FormatReading(table, st.scaleHigh, mainUnitsWord, SlotScaleHigh, 0);
        view.maxScaleLabel = table.readingText[SlotScaleHigh] + table.unitsText[SlotScaleHigh];
    }

    // The zero line sits at the left end for an all-positive scale and at the right end for an
    // all-negative one. Otherwise it sits proportionally: for a low end of -5 and a high end of
    // 15, 5/20 of 393 gives 98.
    if (scaleChanged) {
        if (st.scaleLow >= 0)
            st.zeroOffset = 0;
        else if (st.scaleHigh <= 0)
            st.zeroOffset = BarWidthPx;
        else
            st.zeroOffset = scalePixels(std::fabs(st.scaleLow) / std::fabs(st.scaleHigh - st.scaleLow));
        view.zeroLineWidth = st.zeroOffset;
    }

    const double reading = table.readingValue[SlotMain];
    // A non-negative reading grows from the zero line to the right; a negative one spans from its
    // own position up to the zero line.
    if (reading != table.barLastReading || scaleChanged) {
        const int at = position(reading, st);
        if (reading >= 0) {
            view.barLeft = BarOriginPx + st.zeroOffset;
            view.barWidth = std::max(at - st.zeroOffset, 0);
        } else {
            view.barLeft = BarOriginPx + at;
            view.barWidth = st.scaleLow <= st.scaleHigh ? std::max(st.zeroOffset - at, 0) : 0;
        }
    }
    if (maximum != table.barLastMax || scaleChanged) {
        view.maxMarkerWidth = position(maximum, st);
        view.trace << QStringLiteral("Max reading has changed to ") + generalNumberText(maximum);
    }
    if (minimum != table.barLastMin || scaleChanged) {
        view.minMarkerWidth = position(minimum, st);
        view.trace << QStringLiteral("Min reading has changed to ") + generalNumberText(minimum);
    }
    // Min/max labels follow only a change of the extremes themselves, not a rescale. Their text
    // was already formatted into the Min/Max slots.
    if (maximum != table.barLastMax)
        view.maxLabel = table.readingText[SlotMax] + table.unitsText[SlotMax];
    if (minimum != table.barLastMin)
        view.minLabel = table.readingText[SlotMin] + table.unitsText[SlotMin];

    // These are stored last, after every comparison, so the next call reports only what differs
    // from this one.
    table.barLastMin = minimum;
    table.barLastMax = maximum;
    table.lastScaleLow = st.scaleLow;
    table.lastScaleHigh = st.scaleHigh;
    table.barLastReading = reading;
    return view;
}
