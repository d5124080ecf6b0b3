/*
 * Simulates the meter's measuring side from fixed tables: each function has a mode word, units,
 * ordered ranges and a digit count, and command tables map front-panel words to functions. command
 * changes the function, range, autorange and dB flags. read and read2 draw the next value from a
 * ReadingSource and format it for the current range. mode and mode2 only peek at the sources, so a
 * mode query never advances them.
 */
#include "sim/MeterState.h"

#include <QList>
#include <cmath>
#include <cstdio>

namespace {

struct Range {
    double fullScale;
    const char *label;
};

struct FunctionSpec {
    const char *modeWord;
    const char *units;
    QList<Range> ranges;
    int digits;          // mantissa digits of a reading
    bool openAboveRange; // an input beyond the top range reads OPEN (resistance)
};

// Ranges run from smallest to largest full scale; autoRange walks them upward, so the order
// matters.
const QList<Range> voltRanges = {{0.1, "100mV"}, {1, "1V"}, {10, "10V"}, {100, "100V"}, {1000, "1000V"}};
const QList<Range> acVoltRanges = {{0.1, "100mV"}, {1, "1V"}, {10, "10V"}, {100, "100V"}, {750, "750V"}};
const QList<Range> ampRanges = {{0.01, "10mA"}, {0.1, "100mA"}, {1, "1A"}, {10, "10A"}};
const QList<Range> ohmRanges = {{100, "100OHM"}, {1e3, "1kOHM"},  {1e4, "10kOHM"}, {1e5, "100kOHM"},
                                {1e6, "1MOHM"},  {1e7, "10MOHM"}, {1e8, "100MOHM"}};
const QList<Range> capRanges = {{1e-9, "1nF"},  {1e-8, "10nF"},  {1e-7, "100nF"}, {1e-6, "1uF"},
                                {1e-5, "10uF"}, {1e-4, "100uF"}, {1e-3, "1mF"}};

// Indexed by MeterState::Function, so the rows must stay in the enum's order.
const FunctionSpec functionSpecs[MeterState::FunctionCount] = {
    {"VDC", "VDC", voltRanges, 6, false},        {"VAC", "VAC", acVoltRanges, 5, false},
    {"IDC", "ADC", ampRanges, 5, false},         {"IAC", "AAC", ampRanges, 5, false},
    {"OHMS", "OHM", ohmRanges, 6, true},         {"CONT", "OHM", {{1e3, "1kOHM"}}, 4, true},
    {"DIODE", "VDC", {{10, "10V"}}, 5, false},   {"FREQ", "HZ", {{1e6, "1MHZ"}}, 6, false},
    {"CAP", "F", capRanges, 4, false},           {"TEMPC", "DEG C", {{1800, "K"}}, 4, false},
    {"TEMPF", "DEG F", {{3300, "K"}}, 4, false}, {"V AC+DC", "V AC+DC", acVoltRanges, 5, false},
    {"I AC+DC", "A AC+DC", ampRanges, 5, false},
};

// A range's reading holds up to 120 % of its nominal full scale.
constexpr double OverRange = 1.2;

struct CommandRow {
    const char *word;
    MeterState::Function function;
};

const CommandRow mainCommands[] = {
    {"VDC", MeterState::Vdc},     {"VAC", MeterState::Vac},     {"IDC", MeterState::Idc},     {"IAC", MeterState::Iac},
    {"OHMS", MeterState::Ohms},   {"CONT", MeterState::Cont},   {"DIODE", MeterState::Diode}, {"FREQ", MeterState::Freq},
    {"CAP", MeterState::Cap},     {"TEMPC", MeterState::TempC}, {"TEMPF", MeterState::TempF}, {"VACDC", MeterState::VAcDc},
    {"IACDC", MeterState::IAcDc},
};

struct SecondRow {
    const char *word;
    MeterState::SecondFunction second;
    MeterState::Function shownAs;
};

const SecondRow secondCommands[] = {
    {"VDC2", MeterState::SecondVdc, MeterState::Vdc},    {"VAC2", MeterState::SecondVac, MeterState::Vac},
    {"IDC2", MeterState::SecondIdc, MeterState::Idc},    {"IAC2", MeterState::SecondIac, MeterState::Iac},
    {"FREQ2", MeterState::SecondFreq, MeterState::Freq},
};

// Table rows give the function a second display shows; SecondTemp has no row and shows the main
// function's other temperature scale: TempF under TempC, TempC otherwise.
MeterState::Function secondShownAs(MeterState::SecondFunction s, MeterState::Function main)
{
    for (const SecondRow &row : secondCommands)
        if (row.second == s)
            return row.shownAs;
    return main == MeterState::TempC ? MeterState::TempF : MeterState::TempC;
}

QString mantissaText(double value, int digits)
{
    char buffer[64];
    // digits counts significant digits, one of them before the point: 1.234 with six digits prints
    // as 1.23400e+00.
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    return QString::fromLatin1(buffer);
}

} // namespace

MeterState::MeterState() : mainSource_(ReadingSource::steady(1.234, 0.0005)), secondSource_(ReadingSource::steady(0.5)) {}

QString MeterState::unitsOf(Function f)
{
    return QLatin1String(functionSpecs[f].units);
}

void MeterState::select(Function f)
{
    function_ = f;
    autorange_ = true;
    range_ = 0;
    decibels_ = false;
    // The second display follows the main function: temperature shows the other scale, anything else is off.
    second_ = (f == TempC || f == TempF) ? SecondTemp : SecondOff;
}

bool MeterState::command(const QString &text)
{
    const QString word = text.trimmed().toUpper();
    for (const CommandRow &row : mainCommands)
        if (word == QLatin1String(row.word)) {
            select(row.function);
            return true;
        }
    for (const SecondRow &row : secondCommands)
        if (word == QLatin1String(row.word)) {
            second_ = row.second;
            return true;
        }
    // top belongs to the current function, so range steps are clamped to its ranges: RANGEDOWN at
    // range 0 stays at 0.
    const int top = int(functionSpecs[function_].ranges.size()) - 1;
    if (word == QLatin1String("AUTO")) {
        autorange_ = true;
        return true;
    }
    if (word == QLatin1String("RANGEUP") || word == QLatin1String("RANGEDOWN")) {
        // Manual ranging starts from range_, which read keeps current while autoranging, so
        // RANGEUP moves one above the range last used.
        autorange_ = false;
        range_ = std::clamp(range_ + (word == QLatin1String("RANGEUP") ? 1 : -1), 0, top);
        return true;
    }
    if (word == QLatin1String("DB")) {
        // dB takes effect only under VAC, but the word is still accepted; selecting any function
        // clears it.
        if (function_ == Vac)
            decibels_ = true;
        return true;
    }
    if (word == QLatin1String("*RST")) {
        select(Vdc);
        return true;
    }
    return false;
}

int MeterState::autoRange(Function f, double value)
{
    const FunctionSpec &spec = functionSpecs[f];
    const int top = int(spec.ranges.size()) - 1;
    int range = 0;
    // Picks the first range that holds the value within 120 %: 5 V in VDC passes 0.1 V (limit
    // 0.12) and 1 V (limit 1.2) and lands on 10 V; a value beyond every range stops at the top
    // one.
    while (range < top && std::fabs(value) > spec.ranges[range].fullScale * OverRange)
        ++range;
    return range;
}

QString MeterState::readingText(Function f, double value, int &range, bool autorange) const
{
    const FunctionSpec &spec = functionSpecs[f];
    const QString units = QLatin1String(spec.units);
    const double magnitude = std::fabs(value);
    const int top = int(spec.ranges.size()) - 1;
    if (autorange)
        range = autoRange(f, value);
    // Above 120 % of the chosen range, resistance reads OPEN at the top or on a fixed range.
    // Otherwise the top range gives OVFLOW and a lower fixed range OVLOAD, signed by the value: on
    // a fixed 1 V range -5 V gives "-OVLOAD VDC", and an autoranged 2000 V gives "OVFLOW VDC".
    if (magnitude > spec.ranges[range].fullScale * OverRange) {
        if (spec.openAboveRange && (range == top || !autorange))
            return QStringLiteral("OPEN ") + units;
        const bool beyondTop = range == top;
        const QString word = beyondTop ? QStringLiteral("OVFLOW") : QStringLiteral("OVLOAD");
        return (value < 0 ? QStringLiteral("-") : QString()) + word + QLatin1Char(' ') + units;
    }
    return mantissaText(value, spec.digits) + QLatin1Char(' ') + units;
}

QString MeterState::read(double seconds)
{
    const double value = mainSource_.next(seconds);
    if (autorange_)
        range_ = autoRange(function_, value);
    if (decibels_) {
        // Flooring the magnitude at 1e-9 keeps log10 finite: a zero input reads -180 dB, and 1 V
        // reads 0.0000e+00 DB.
        const double db = 20 * std::log10(std::max(std::fabs(value), 1e-9));
        return mantissaText(db, 5) + QStringLiteral(" DB");
    }
    return readingText(function_, value, range_, autorange_);
}

QString MeterState::read2(double seconds)
{
    if (second_ == SecondOff)
        return QStringLiteral("RANGE");
    // The second display always autoranges; range is a local, so the main display's range_ is left
    // alone.
    int range = 0;
    return readingText(secondShownAs(second_, function_), secondSource_.next(seconds), range, true);
}

QString MeterState::mode(double seconds) const
{
    const FunctionSpec &spec = functionSpecs[function_];
    // peek works on a copy, so a mode query neither advances the noise nor steps a script.
    const int range = autorange_ ? autoRange(function_, mainSource_.peek(seconds)) : range_;
    return QLatin1String(spec.modeWord) + QLatin1Char(',') + QLatin1String(spec.ranges[range].label) + QLatin1Char(',')
        + (autorange_ ? QStringLiteral("AUTO") : QStringLiteral("FIXED"));
}

QString MeterState::mode2(double seconds) const
{
    if (second_ == SecondOff)
        return QStringLiteral("NONE,NONE,FIXED");
    // With temperature on the second display, the reported scale is the other one: F under TempC,
    // C otherwise.
    if (second_ == SecondTemp)
        return QStringLiteral("TEMP,") + (function_ == TempC ? QStringLiteral("F") : QStringLiteral("C")) + QStringLiteral(",AUTO");
    const Function shown = secondShownAs(second_, function_);
    return QLatin1String(functionSpecs[shown].modeWord) + QLatin1Char(',')
        + QLatin1String(functionSpecs[shown].ranges[autoRange(shown, secondSource_.peek(seconds))].label) + QStringLiteral(",AUTO");
}
