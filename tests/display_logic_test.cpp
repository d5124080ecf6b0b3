/*
 * Unit tests for the display-side helpers that need no meter: number text, number parsing,
 * significant-digit rounding, reading replies parsed into the display table, time and rate texts,
 * the cycle allowance, bargraph scaling and key-to-command mapping. Most tests start from a fresh
 * ReadingDisplay, DisplaySlots or BargraphState. Some feed several replies into one
 * ReadingDisplay, because the parser keeps min/max, unit locks and the resync flag across calls.
 * The bargraph tests go through BarFixture, which applies a change of units before writing the
 * test's min, max and reading.
 */
#include "QtPrinters.h"
#include "acquisition/CycleAllowance.h"
#include "common/TimeSpan.h"
#include "display/Bargraph.h"
#include "display/KeyCommands.h"
#include "common/NumberText.h"
#include "display/ReadingParser.h"

#include <gtest/gtest.h>
#include <cmath>

TEST(NumberText, GeneralForm)
{
    const std::pair<double, const char *> cases[] = {
        {0, "0"},
        {12.5, "12.5"},
        {-12.34, "-12.34"},
        {1.234, "1.234"},
        {0.1 + 0.2, "0.3"},
        {1000, "1000"},
        {0.00001, "0.00001"},
        {0.0000123, "0.0000123"},
        {1.5e-7, "1.5E-7"},
        {-2e-9, "-2E-9"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1.25e20, "1.25E20"},
        {1e50, "1E50"},
        {2.0 / 3, "0.666666666666667"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(generalNumberText(value), text) << value;
}

// Accepted: an optional sign, digits with a point allowed on either side, an optional signed
// exponent, leading zeros, and subnormals such as 1e-310. Rejected: locale separators, spaces
// anywhere, nan and inf words, hex, a trailing newline, values that overflow (±1e400) and
// non-ASCII digits.
TEST(NumberText, TextToNumberAcceptsOnlyThePlainForm)
{
    const std::pair<const char *, double> numbers[] = {
        {"1.23400e+00", 1.234},
        {"-5E3", -5000},
        {"12.5", 12.5},
        {"+7", 7},
        {"0", 0},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e-310", 1e-310},
        {"1.79e308", 1.79e308},
        {"007", 7},
        {"2E+02", 200},
        {"-1.5e-3", -0.0015},
    };
    for (const auto &[text, value] : numbers)
        EXPECT_EQ(numberFromText(text), value) << text;
    const char *failures[] = {
        "1,234e+00", "1,5", "1 234", "1'234",    "",     " 1",        "1 ",    "abc",    "1.2.3",  "nan",
        "NaN",       "inf", "-inf",  "infinity", "1.5V", "1e",        "1e+",   "e5",     ".",      "-",
        "+",         "--1", "+-1",   "1e5.5",    "0x1A", "1.5e+00\n", "1e400", "-1e400", "\u0661", "1\u00a0000",
    };
    for (const char *bad : failures)
        EXPECT_FALSE(numberFromText(QString::fromUtf8(bad)).has_value()) << bad;
}

// Every mode and digit count is run at both ends of the double range, so rounding outward near the
// largest double and rounding subnormals must stay finite and keep the input's sign.
TEST(NumberText, RoundSignificantStaysFiniteAtTheEndsOfTheDoubles)
{
    for (double x : {1e-310, -1e-310, 4.9e-324, 2.3e-308, 1.79e308, -1.79e308, 1.7976931348623157e308, 1e300, 1e-300})
        for (int digits : {1, 2, 3})
            for (int mode : {RoundDown, RoundNearest, RoundOutward}) {
                const double r = RoundSignificant(x, digits, mode);
                EXPECT_TRUE(std::isfinite(r)) << x << " " << digits << " " << mode;
                EXPECT_EQ(std::signbit(r), std::signbit(x)) << x << " " << digits << " " << mode;
            }
    // Subnormals round on the same steps as any other magnitude below 1.
    EXPECT_NEAR(RoundSignificant(1.5e-310, 1, RoundOutward) / 1e-309, 1, 1e-9);
    EXPECT_NEAR(RoundSignificant(-1.5e-310, 2, RoundDown) / -1e-310, 1, 1e-9);
    EXPECT_DOUBLE_EQ(RoundSignificant(1.234e300, 2, RoundDown), 1.2e300);
    EXPECT_EQ(RoundSignificant(1.7e308, 1, RoundOutward), 1.7e308); // 2e308 is beyond the doubles
}

// RoundDown moves toward zero and RoundOutward away from it. RoundOutward steps even from an exact
// value: 1200 with 2 digits goes to 1300, 76 goes to 77 and -8 goes to -9. RoundNearest takes a
// half up: 1250 gives 1300.
TEST(NumberText, RoundSignificantWorkedValues)
{
    struct Case {
        double x;
        int digits, mode;
        double expected;
    };
    const Case cases[] = {
        {1234, 2, RoundDown, 1200},    {1234, 2, RoundNearest, 1200},   {1234, 2, RoundOutward, 1300}, {1250, 2, RoundNearest, 1300},
        {1200, 2, RoundOutward, 1300}, {-1234, 2, RoundOutward, -1300}, {0.5, 1, RoundOutward, 1},     {0.5, 1, RoundDown, 0},
        {0, 3, RoundOutward, 0},       {23, 1, RoundDown, 20},          {76, 1, RoundOutward, 80},     {23, 2, RoundDown, 23},
        {76, 2, RoundOutward, 77},     {-8, 1, RoundOutward, -9},       {-2, 1, RoundDown, -2},        {6.66667, 2, 7, 6.7},
        {0.05, 1, RoundOutward, 0.1},  {0.3, 2, RoundDown, 0.3},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundSignificant(c.x, c.digits, c.mode), c.expected) << c.x << " " << c.digits << " " << c.mode;
}

// reply is the meter's raw text; text and units are the expected display strings; valid says
// whether the slot holds a usable number.
struct ParseCase {
    const char *reply;
    const char *text;
    const char *units;
    bool valid;
};

TEST(ReadingParser, RepliesBecomeDisplayTexts)
{
    const ParseCase cases[] = {
        {"1.23400e+00 VDC", "1.23400", "Vdc", true},
        {"-1.23400e-02 VDC", "-12.3400", "mVdc", true},
        {"5.00000e+03 OHM", "5.00000", "kOHM", true},
        {"0.00000e+00 VDC", "0", "Vdc", true},
        {"12.5 VDC", "12.5", "Vdc", true},
        {"1.0000e+03 VDC", "1.0000", "kVdc", true},
        {"1.000e-03 VDC", "1.000", "mVdc", true},
        {"2.2000e-09 F", "2.2000", "nF", true},
        {"4.7e-12 F", "4.7", "pF", true},
        {"3.3000e-05 ADC", "33.000", "\u03BCAdc", true},
        {"1.5000e+00 V AC+DC", "1.5000", "V\r\nac+dc", true},
        {"1.5000e-01 A AC", "150.00", "mA ac", true},
        {"1.5000e-01 V AC+DC", "150.00", "mV\r\nac+dc", true},
        {"1.5000e+00 A AC", "1.5000", "A ac", true},
        {"OVLOAD VDC", "OVER", "Vdc", false},
        {"-OVLOAD VDC", "-OVER", "Vdc", false},
        {"OVFLOW VDC", "OVERFL", "Vdc", false},
        {"-OVFLOW VDC", "-OVERFL", "Vdc", false},
        {"RANGE", "--", "", false},
        {"OPEN OHM", "OPEN", "OHM", false},
        {"", "--", "", false},
        // The ends of the meter's range.
        {"1.00000e-15 F", "0.00100", "pF", true},
        {"-1.00000e-15 F", "-0.00100", "pF", true},
        {"1.00000e+12 OHM", "1000000", "MOHM", true},
        {"-1.00000e+12 VDC", "-1000000", "MVdc", true},
    };
    for (const ParseCase &c : cases) {
        ReadingDisplay d;
        const ParseOutcome outcome = ParseReading(d, QString::fromUtf8(c.reply), SlotMain);
        EXPECT_EQ(d.table.readingText[SlotMain], c.text) << c.reply;
        EXPECT_EQ(d.table.unitsText[SlotMain], QString::fromUtf8(c.units)) << c.reply;
        EXPECT_EQ(d.table.readingValid[SlotMain], c.valid) << c.reply;
        EXPECT_TRUE(outcome.statusMessage.isEmpty()) << c.reply;
    }
}

// A status word after a number leaves the stored value, both extremes and the locked units as the
// number set them.
TEST(ReadingParser, StatusWordsLeaveValuesExtremesAndLockAlone)
{
    ReadingDisplay d;
    ParseReading(d, "2.00000e+00 VDC", SlotMain);
    ParseReading(d, "OVLOAD VDC", SlotMain);
    EXPECT_EQ(d.table.readingValue[SlotMain], 2);
    EXPECT_EQ(d.table.maxReading, 2);
    EXPECT_EQ(d.table.minReading, 2);
    EXPECT_EQ(d.table.lockedUnits[SlotMain], "Vdc");
}

// The first reading fills both the Min and Max slots. A later, lower reading moves only the
// minimum, and its text gets its own prefix (-0.0025 shows as -2.5 mVdc). A reading in SlotSub
// leaves the maximum at 1.5.
TEST(ReadingParser, FirstReadingSetsBothExtremesThenTheyMoveOutward)
{
    ReadingDisplay d;
    ParseReading(d, "1.50000e+00 VDC", SlotMain);
    EXPECT_EQ(d.table.readingText[SlotMin], "1.5");
    EXPECT_EQ(d.table.unitsText[SlotMax], "Vdc");
    ParseReading(d, "-2.50000e-03 VDC", SlotMain);
    EXPECT_EQ(d.table.minReading, -0.0025);
    EXPECT_EQ(d.table.readingText[SlotMin], "-2.5");
    EXPECT_EQ(d.table.unitsText[SlotMin], "mVdc");
    EXPECT_EQ(d.table.maxReading, 1.5);
    ParseReading(d, "1.00000e+00 VDC", SlotSub);
    EXPECT_EQ(d.table.maxReading, 1.5);
    EXPECT_EQ(d.mainUnitsWord, "Vdc");
}

// Once the main slot has shown Vdc, an OHM reply shows dashes and asks for a resync, with no
// status message. Only after releaseUnitLocks is the next OHM reading taken as valid.
TEST(ReadingParser, UnitsLockShowsOtherUnitsAsDashesAndAsksForResync)
{
    ReadingDisplay d;
    ParseReading(d, "1.00000e+00 VDC", SlotMain);
    const ParseOutcome outcome = ParseReading(d, "1.00000e+00 OHM", SlotMain);
    EXPECT_TRUE(outcome.statusMessage.isEmpty());
    EXPECT_EQ(d.table.readingText[SlotMain], "--");
    EXPECT_EQ(d.table.unitsText[SlotMain], "--");
    EXPECT_FALSE(d.table.readingValid[SlotMain]);
    EXPECT_TRUE(d.resyncNeeded);
    EXPECT_EQ(d.table.lockedUnits[SlotMain], "Vdc");
    d.table.releaseUnitLocks();
    ParseReading(d, "1.00000e+00 OHM", SlotMain);
    EXPECT_TRUE(d.table.readingValid[SlotMain]);
}

// Magnitudes outside 1e-15..1e12 (9.99999e-16 and 1e13 included), subnormals, nan, inf and a comma
// decimal all count as conversion failures. Each one gets the status message and trace line, shows
// dashes and sets resync, while the earlier 1.5 stays as value, minimum and maximum.
TEST(ReadingParser, ReadingsBeyondTheMetersRangeAreGarbledReplies)
{
    const char *replies[] = {
        "1.00000e-310 VDC", "-4.9e-324 VDC",   "1.79000e+308 VDC", "-1.79000e+308 VDC", "1.00000e+400 VDC",
        "9.90000e+37 VDC",  "1.00000e+13 VDC", "9.99999e-16 VDC",  "1,234e+00 VDC",     "nan VDC",
        "inf VDC",          "1.00000e+80 VDC", "4.9e-324 VDC",
    };
    for (const char *reply : replies) {
        ReadingDisplay d;
        ParseReading(d, "1.50000e+00 VDC", SlotMain);
        const ParseOutcome outcome = ParseReading(d, QString::fromUtf8(reply), SlotMain);
        EXPECT_EQ(outcome.statusMessage, "Read or sync error. Reading is not numeric.") << reply;
        EXPECT_TRUE(outcome.traceLine.startsWith("Conversion failure: ")) << reply;
        EXPECT_EQ(d.table.readingText[SlotMain], "--") << reply;
        EXPECT_FALSE(d.table.readingValid[SlotMain]) << reply;
        EXPECT_TRUE(d.resyncNeeded) << reply;
        EXPECT_EQ(d.table.readingValue[SlotMain], 1.5) << reply;
        EXPECT_EQ(d.table.minReading, 1.5) << reply;
        EXPECT_EQ(d.table.maxReading, 1.5) << reply;
    }
}

TEST(ReadingParser, NonNumericReplyIsReported)
{
    ReadingDisplay d;
    const ParseOutcome outcome = ParseReading(d, "1.2x3e+00 VDC", SlotSub);
    EXPECT_EQ(outcome.statusMessage, "Read or sync error. Reading is not numeric.");
    EXPECT_TRUE(outcome.traceLine.startsWith("Conversion failure: "));
    EXPECT_EQ(d.table.readingText[SlotSub], "--");
    EXPECT_EQ(d.table.unitsText[SlotSub], "--");
    EXPECT_TRUE(d.resyncNeeded);
}

// TimeSpanText takes milliseconds and drops fractions: 3725500 ms is 1 h 2 min 5.5 s, shown as
// "01hr 02m 05s". Days and the hours after them are not zero-padded. readRateText takes the
// interval in ms: 1000/150 ≈ 6.67 gives "6.7/s", and an interval of 1 ms gives dashes.
TEST(TimeSpan, Examples)
{
    EXPECT_EQ(TimeSpanText(5000), "05s");
    EXPECT_EQ(TimeSpanText(61000), "01m 01s");
    EXPECT_EQ(TimeSpanText(3725500), "01hr 02m 05s");
    EXPECT_EQ(TimeSpanText(86430000), "1d 0hr 00m 30s");
    EXPECT_EQ(TimeSpanText(3600000), "01hr 00m 00s");
    EXPECT_EQ(TimeSpanText(0), "00s");
    EXPECT_EQ(readRateText(150), "6.7/s");
    EXPECT_EQ(readRateText(200), "5/s");
    EXPECT_EQ(readRateText(1), "-- /s");
    EXPECT_EQ(downloadProgressText(0), "|---------");
    EXPECT_EQ(downloadProgressText(9), "---------|");
}

// The cases fit mean + 3 × population deviation + 1, kept within 50..2000: 200 gives 201, 10 is
// raised to 50 and 3000 is capped at 2000.
TEST(CycleAllowance, MeanPlusThreeDeviations)
{
    auto all = [](int v) {
        std::array<int, CycleCount> t;
        t.fill(v);
        return t;
    };
    EXPECT_EQ(cycleAllowance(all(200)), 201);
    EXPECT_EQ(cycleAllowance(all(120)), 121);
    EXPECT_EQ(cycleAllowance(all(80)), 81);
    EXPECT_EQ(cycleAllowance(all(10)), 50);
    EXPECT_EQ(cycleAllowance(all(3000)), 2000);
    std::array<int, CycleCount> oneSlow = all(100);
    // A mean of 130 from nine 100s and one 400 means ten cycles. Deviations of 30 (nine times) and
    // 270 give a variance of (8100 + 72900) / 10 = 8100, hence 90, and 130 + 270 + 1 = 401.
    oneSlow[3] = 400; // mean 130, deviation 90
    EXPECT_EQ(cycleAllowance(oneSlow), 130 + 271);
}

namespace {

// update first runs updateBargraph alone when the units differ from the last scale units. A change
// of units resets min/max, so it has to happen before the test's values are written, or it would
// wipe them.
struct BarFixture {
    DisplaySlots table;
    BargraphState state;

    BargraphView update(double min, double max, double reading, const QString &units = "V")
    {
        if (state.lastScaleUnits != units)
            updateBargraph(state, table, units);
        table.minReading = min;
        table.maxReading = max;
        table.readingValue[SlotMain] = reading;
        return updateBargraph(state, table, units);
    }
};

} // namespace

// Scale ends come from RoundSignificant with zoomDigits digits, the low end rounded down and the
// high end outward. 23..76 gives 20..80 at zoom 1 and 23..77 at zoom 2. Equal min and max (5)
// widen the scale to 5..6 with an empty bar.
TEST(Bargraph, WorkedExamples)
{
    struct Case {
        double min, max, reading;
        int zoom;
        double low, high;
        int zero, barLeft, barWidth, minMark, maxMark;
    };
    const Case cases[] = {
        {23, 76, 50, 1, 20, 80, 0, 132, 196, 19, 366},
        {23, 76, 50, 2, 23, 77, 0, 132, 196, 0, 385},
        {5, 5, 5, 1, 5, 6, 0, 132, 0, 0, 0},
        {-8, -2, -5, 1, -9, -2, 393, 356, 169, 56, 393},
        {-2.5, 7.5, 1, 1, -3, 8, 107, 239, 35, 17, 375},
    };
    for (const Case &c : cases) {
        BarFixture f;
        f.state.zoomDigits = c.zoom;
        const BargraphView v = f.update(c.min, c.max, c.reading);
        EXPECT_EQ(f.state.scaleLow, c.low) << c.min << ".." << c.max;
        EXPECT_EQ(f.state.scaleHigh, c.high) << c.min << ".." << c.max;
        EXPECT_EQ(v.zeroLineWidth, c.zero) << c.min << ".." << c.max;
        EXPECT_EQ(v.barLeft, c.barLeft) << c.min << ".." << c.max;
        EXPECT_EQ(v.barWidth, c.barWidth) << c.min << ".." << c.max;
        EXPECT_EQ(v.minMarkerWidth, c.minMark) << c.min << ".." << c.max;
        EXPECT_EQ(v.maxMarkerWidth, c.maxMark) << c.min << ".." << c.max;
    }
}

// Each view field is an optional that holds a value only when it changed. Repeating the same
// inputs gives all fields empty, and moving only the reading redraws the bar but not the max
// marker.
TEST(Bargraph, RedrawsOnlyWhatChanged)
{
    BarFixture f;
    f.update(23, 76, 50);
    const BargraphView same = f.update(23, 76, 50);
    EXPECT_FALSE(same.barWidth || same.zeroLineWidth || same.minMarkerWidth || same.maxMarkerWidth || same.minLabel || same.maxLabel
                 || same.minScaleLabel || same.maxScaleLabel);
    const BargraphView moved = f.update(23, 76, 60);
    EXPECT_EQ(moved.barWidth, 262);
    EXPECT_FALSE(moved.maxMarkerWidth);
}

// cycleZoom steps the digits 1, 2, 3 and back to 1.
TEST(Bargraph, ZoomCyclesAndRedraws)
{
    BargraphState s;
    for (int expected : {2, 3, 1, 2}) {
        cycleZoom(s);
        EXPECT_EQ(s.zoomDigits, expected);
    }
}

// A 0..0 scale must not divide by zero: every width comes out 0. Switching to OHM resets min to
// NoMinimum and shows dashes with an empty bar, even though the table held 100 for both extremes.
TEST(Bargraph, ZeroWidthScaleAndUnitsChangeStayInsideTheScale)
{
    BarFixture f;
    const BargraphView zero = f.update(0, 0, 0);
    EXPECT_EQ(zero.barWidth, 0);
    EXPECT_EQ(zero.minMarkerWidth, 0);
    EXPECT_EQ(zero.maxMarkerWidth, 0);

    f.update(1, 2, 1.5);
    f.table.minReading = 100; // as the parser leaves them on the first reading in new units
    f.table.maxReading = 100;
    const BargraphView changed = updateBargraph(f.state, f.table, "OHM");
    EXPECT_EQ(changed.minScaleLabel, "--");
    EXPECT_EQ(changed.maxLabel, "--");
    EXPECT_EQ(changed.barWidth, 0);
    EXPECT_EQ(f.table.minReading, NoMinimum);
    EXPECT_TRUE(changed.trace.contains("Min/Max reset"));
}

// For each extreme pair and zoom, the scale ends stay finite, every width lies in 0..BarWidthPx,
// the bar starts inside the bar area and no scale label prints NAN or INF.
TEST(Bargraph, ExtremeReadingsKeepTheScaleAndMarksSane)
{
    const std::pair<double, double> extremes[] = {
        {1e-310, 1e-310},      {-1e-310, 1e-310},    {1e-15, 1e12},        {-1e12, 1e12},
        {-1.79e308, 1.79e308}, {1.79e308, 1.79e308}, {-1.79e308, -1e-310}, {0, 1e-310},
    };
    for (const auto &[min, max] : extremes)
        for (int zoom : {1, 2, 3}) {
            BarFixture f;
            f.state.zoomDigits = zoom;
            const BargraphView v = f.update(min, max, max);
            EXPECT_TRUE(std::isfinite(f.state.scaleLow) && std::isfinite(f.state.scaleHigh)) << min << ".." << max;
            for (const std::optional<int> &px : {v.zeroLineWidth, v.barWidth, v.minMarkerWidth, v.maxMarkerWidth})
                EXPECT_TRUE(px && *px >= 0 && *px <= BarWidthPx) << min << ".." << max;
            EXPECT_TRUE(v.barLeft && *v.barLeft >= BarOriginPx && *v.barLeft <= BarOriginPx + BarWidthPx);
            for (const std::optional<QString> &label : {v.minScaleLabel, v.maxScaleLabel})
                EXPECT_FALSE(label && (label->contains("NAN") || label->contains("INF"))) << min << ".." << max;
        }
}

// In KeyContext the first flag adds the second-display suffix "2" and the second is shift (Vac
// becomes "VAC;DB"). The number switches toggled keys: 6 turns Continuity into DIODE, and 12 turns
// Deg and Null into TEMPF. The last flag set makes RangeAuto send nothing.
TEST(KeyCommands, TableWithSecondDisplayAndShift)
{
    struct Case {
        CommandKey key;
        KeyContext context;
        const char *command; // nullptr: nothing is sent
    };
    const KeyContext plain{};
    const KeyContext second{true, false, 1, false};
    const KeyContext shift{false, true, 1, false};
    const Case cases[] = {
        {CommandKey::Vdc, plain, "VDC"},
        {CommandKey::Vdc, second, "VDC2"},
        {CommandKey::Vac, plain, "VAC"},
        {CommandKey::Vac, second, "VAC2"},
        {CommandKey::Vac, shift, "VAC;DB"},
        {CommandKey::VacVdc, plain, "VACDC"},
        {CommandKey::Idc, plain, "IDC"},
        {CommandKey::Idc, second, "IDC2"},
        {CommandKey::Iac, plain, "IAC"},
        {CommandKey::Iac, second, "IAC2"},
        {CommandKey::IacIdc, plain, "IACDC"},
        {CommandKey::Ohms, shift, "OHMS"},
        {CommandKey::Continuity, plain, "CONT"},
        {CommandKey::Continuity, {false, false, 6, false}, "DIODE"},
        {CommandKey::Continuity, {false, false, 7, false}, "CONT"},
        {CommandKey::Hz, plain, "FREQ"},
        {CommandKey::Hz, second, "FREQ2"},
        {CommandKey::Cap, plain, "CAP"},
        {CommandKey::Deg, plain, "TEMPC"},
        {CommandKey::Deg, {false, false, 12, false}, "TEMPF"},
        {CommandKey::Deg, {false, false, 13, false}, "TEMPC"},
        {CommandKey::Null, {false, false, 12, false}, "TEMPF"},
        {CommandKey::RangeUp, plain, "RANGEUP"},
        {CommandKey::RangeDown, plain, "RANGEDOWN"},
        {CommandKey::RangeAuto, plain, "AUTO"},
        {CommandKey::RangeAuto, {false, false, 1, true}, nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> command = commandForKey(c.key, c.context);
        if (c.command)
            EXPECT_EQ(command, c.command) << int(c.key);
        else
            EXPECT_FALSE(command.has_value()) << int(c.key);
    }
}
