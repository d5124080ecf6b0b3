// Replies to "READ?" and "READ2?" through the display path: parser, number text, min/max, bargraph.
// One reply per line, decoded and trimmed as the link does. A line "#2 REPLY" goes to the second
// display; "#zoom", "#min", "#max" and "#unlock" stand for the bargraph click, the double clicks on
// the minimum and maximum, and a front-panel command releasing the units locks.
#include "FuzzCheck.h"

#include "common/NumberText.h"
#include "common/StatusText.h"
#include "display/Bargraph.h"
#include "display/ReadingParser.h"

#include <QByteArrayList>
#include <QList>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const QStringList statusTexts = {"--", "OVER", "-OVER", "OVERFL", "-OVERFL", "OPEN"};

bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-13 * std::max(std::fabs(a), std::fabs(b));
}

struct Prefix {
    double from; // the magnitude this prefix starts at
    double scale;
    const char *symbol;
};

// The SI prefix of a magnitude: the first row whose lower bound it reaches.
const Prefix prefixes[] = {{1e6, 1e6, "M"},        {1e3, 1e3, "k"},   {1, 1, ""},     {1e-3, 1e-3, "m"},
                           {1e-6, 1e-6, "\u03BC"}, {1e-9, 1e-9, "n"}, {0, 1e-12, "p"}};

// The shown number times its prefix is the value, wherever the number text is plain decimal.
void checkSlot(const DisplaySlots &t, int slot)
{
    const double value = t.readingValue[slot];
    FUZZ_CHECK(std::isfinite(value));
    const double a = std::fabs(value);
    if (a == 0) {
        FUZZ_CHECK(t.readingText[slot].startsWith(QLatin1Char('0')));
        return;
    }
    if (a < 1e-16 || a >= 1e20)
        return;
    const Prefix *prefix = std::find_if(std::begin(prefixes), std::end(prefixes), [a](const Prefix &p) { return a >= p.from; });
    const std::optional<double> shown = numberFromText(t.readingText[slot]);
    FUZZ_CHECK(shown.has_value());
    FUZZ_CHECK(near(*shown * prefix->scale, value));
    FUZZ_CHECK(t.unitsText[slot].startsWith(QString::fromUtf8(prefix->symbol)));
}

void checkReading(const ReadingDisplay &d, int slot)
{
    const DisplaySlots &t = d.table;
    if (!t.readingValid[slot]) {
        FUZZ_CHECK(statusTexts.contains(t.readingText[slot]));
        return;
    }
    checkSlot(t, slot);
    if (slot == SlotMain) {
        const double v = t.readingValue[SlotMain];
        FUZZ_CHECK(t.minReading <= v && v <= t.maxReading);
        checkSlot(t, SlotMin);
        checkSlot(t, SlotMax);
    }
}

void checkBargraph(const BargraphView &v, const BargraphState &st, const DisplaySlots &t)
{
    for (const std::optional<int> &width : {v.zeroLineWidth, v.barWidth, v.maxMarkerWidth, v.minMarkerWidth})
        FUZZ_CHECK(!width || (*width >= 0 && *width <= BarWidthPx));
    if (v.barLeft) {
        FUZZ_CHECK(*v.barLeft >= BarOriginPx && *v.barLeft <= BarOriginPx + BarWidthPx);
        FUZZ_CHECK(!v.barWidth || *v.barLeft + *v.barWidth <= BarOriginPx + BarWidthPx);
    }
    for (const std::optional<QString> &label : {v.minScaleLabel, v.maxScaleLabel, v.minLabel, v.maxLabel})
        FUZZ_CHECK(!label || !label->isEmpty());
    if (t.minReading != NoMinimum && t.maxReading != NoMaximum) {
        // The scale holds both extremes.
        FUZZ_CHECK(std::isfinite(st.scaleLow) && std::isfinite(st.scaleHigh));
        FUZZ_CHECK(st.scaleLow <= t.minReading * (1 + (t.minReading > 0 ? 1e-12 : -1e-12)));
        FUZZ_CHECK(st.scaleHigh >= t.maxReading * (1 - (t.maxReading > 0 ? 1e-12 : -1e-12)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadingDisplay display;
    BargraphState bar;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &raw : input.split('\n')) {
        const QString line = trimControl(QString::fromLatin1(raw));
        if (line == QLatin1String("#zoom")) {
            cycleZoom(bar);
        } else if (line == QLatin1String("#min")) {
            display.table.minReading = NoMinimum;
        } else if (line == QLatin1String("#max")) {
            display.table.maxReading = NoMaximum;
        } else if (line == QLatin1String("#unlock")) {
            display.table.releaseUnitLocks();
        } else if (line.startsWith(QLatin1String("#2 "))) {
            ParseReading(display, trimControl(line.mid(3)), SlotSub);
            checkReading(display, SlotSub);
        } else {
            ParseReading(display, line, SlotMain);
            checkReading(display, SlotMain);
            if (display.table.readingValid[SlotMain])
                checkBargraph(updateBargraph(bar, display.table, display.mainUnitsWord), bar, display.table);
        }
    }
    return 0;
}
