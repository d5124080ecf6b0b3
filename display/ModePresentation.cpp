/*
 * Turns a mode reply from the meter into a ModeView: which function is active, which function
 * lamps are lit, and the range texts. The reply is split on its commas into a function word, a
 * range and a ranging field. mainModeView and secondModeView share the split, the word-to-index
 * table and the lamp step. They differ in how each names temperature and in which range texts they
 * fill. lightFor reads functionIndex, so it must run after the index is set.
 */
#include "display/ModePresentation.h"

#include "common/StatusText.h"

#include <initializer_list>

namespace {

struct ModeFields {
    QString word;
    QString range;
    QString ranging;
};

// The split does not trim the fields. With no comma, the whole reply is the ranging field and the
// word and range stay empty. "VDC,10V,AUTO" gives word "VDC", range "10V" and ranging "AUTO".
// "VDC,AUTO" gives word "VDC", an empty range and ranging "AUTO". "NONE, NONE, NONE" gives word
// "NONE" and " NONE" for the other two fields.
ModeFields splitReply(const QString &reply)
{
    ModeFields f;
    const qsizetype p1 = reply.indexOf(QLatin1Char(','));
    const QString rest = p1 < 0 ? reply : reply.mid(p1 + 1);
    if (p1 >= 0)
        f.word = reply.left(p1);
    const qsizetype p2 = rest.indexOf(QLatin1Char(','));
    if (p2 >= 0) {
        f.range = rest.left(p2);
        f.ranging = rest.mid(p2 + 1);
    } else {
        f.ranging = rest;
    }
    return f;
}

struct FunctionRow {
    int index;
    std::initializer_list<const char *> words;
    std::initializer_list<FunctionLed> leds;
};

// Rows 12 and 13 have no words, so commonIndex never returns them; callers pick them directly for
// temperature. Two rows can share a lamp: 6 and 7 both light ContinuityLed. Rows 10 and 11 light
// two lamps each.
const FunctionRow functionTable[] = {
    {1, {"VDC"}, {VdcLed}},
    {2, {"VAC"}, {VacLed}},
    {3, {"IDC"}, {IdcLed}},
    {4, {"IAC"}, {IacLed}},
    {5, {"OHMS", "2WOHMS", "4WOHMS"}, {OhmsLed}},
    {6, {"CONT"}, {ContinuityLed}},
    {7, {"DIODE"}, {ContinuityLed}},
    {8, {"FREQ"}, {HzLed}},
    {9, {"CAP"}, {CapLed}},
    {10, {"V AC+DC"}, {VdcLed, VacLed}},
    {11, {"I AC+DC"}, {IdcLed, IacLed}},
    {12, {}, {DegLed}},
    {13, {}, {DegLed}},
};

// Matching is exact and case-sensitive against the table, so callers upper-case the word first. An
// unknown word such as "NONE" gives 0, which has no row and so no lamps.
int commonIndex(const QString &upperWord)
{
    for (const FunctionRow &row : functionTable)
        for (const char *w : row.words)
            if (upperWord == QLatin1String(w))
                return row.index;
    return 0;
}

void lightFor(ModeView &view)
{
    // The lamps are cleared first, so index 0 or an index with no row leaves every lamp dark.
    view.lit.fill(false);
    for (const FunctionRow &row : functionTable)
        if (row.index == view.functionIndex)
            for (FunctionLed led : row.leds)
                view.lit[led] = true;
}

} // namespace

ModeView mainModeView(const QString &reply)
{
    const ModeFields f = splitReply(reply);
    const QString word = f.word.toUpper();
    ModeView view;
    view.rangeText = trimControl(f.range);
    view.autoranging = f.ranging == QLatin1String("AUTO");
    // The main display names temperature by its word alone, TEMPC for 12 and TEMPF for 13.
    view.functionIndex = word == QLatin1String("TEMPC") ? 12 : word == QLatin1String("TEMPF") ? 13 : commonIndex(word);
    // Temperature has no range readout, so its range text is dropped.
    if (view.functionIndex == 12 || view.functionIndex == 13)
        view.rangeText.clear();
    lightFor(view);
    // For an unknown function or a temperature, autoManText stays empty. ShowMainMode then blanks
    // both the range label and the auto/fixed label.
    view.showRange = view.functionIndex != 0 && view.functionIndex != 12 && view.functionIndex != 13;
    if (view.showRange)
        view.autoManText = view.autoranging ? QStringLiteral("AUTO") : QStringLiteral("FIXED");
    return view;
}

ModeView secondModeView(const QString &reply)
{
    const ModeFields f = splitReply(reply);
    const QString word = f.word.toUpper();
    ModeView view;
    // Here the range is taken untrimmed, and showRange and autoManText keep their defaults.
    view.rangeText = f.range;
    view.autoranging = f.ranging == QLatin1String("AUTO");
    // The second display sends one word for both scales and carries the scale in the range field:
    // "TEMP,C,…" gives 12, "TEMP,F,…" gives 13, and any other range gives 0.
    if (word == QLatin1String("TEMP"))
        view.functionIndex = f.range == QLatin1String("C") ? 12 : f.range == QLatin1String("F") ? 13 : 0;
    else
        view.functionIndex = commonIndex(word);
    lightFor(view);
    return view;
}
