/*
 * Works out, from one PanelState snapshot, which panel keys are enabled, what fill each key gets,
 * and which log menus are available. keyRules pairs each key with a fill rule and a predicate over
 * the state. panelKeysView runs every predicate and passes the result to fillFor, which turns it
 * into a colour. Keys whose rule is FillRule::None get no fill, so the caller leaves their current
 * fill alone. The hold flag goes out in the view as well, so the caller can store the value this
 * function may have forced off.
 */
#include "display/PanelKeys.h"

namespace {

// How a key shows being disabled or latched; None leaves the key's fill untouched.
enum class FillRule { None, Grey, LightGrey, RunStop, Function2 };

struct KeyRule {
    PanelKey key;
    FillRule fill;
    bool (*enabled)(const PanelState &);
};

// True when the main display shows a combined AC+DC function (indexes 10 and 11). The AC and DC
// keys are then barred in secondary mode.
bool acDcMain(const PanelState &s)
{
    return s.mainFunction == FunctionVAcDc || s.mainFunction == FunctionIAcDc;
}
// Most measuring keys need a live link and no logging run; keys that skip this test stay usable
// during a run.
bool measuring(const PanelState &s)
{
    return s.connected && !s.loggingRunning;
}

// Three keys do not use measuring. Hold needs only a connection, so it works during a run.
// Run/stop stays enabled while running, so a run can always be stopped; a new run waits for log
// file work to end. Manual log needs no connection at all, only a log with no work under way.
const KeyRule keyRules[] = {
    {KeyVdc, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.shiftActive && (!s.secondaryMode || !acDcMain(s)); }},
    {KeyVac, FillRule::Grey, [](const PanelState &s) { return measuring(s) && (!s.secondaryMode || !acDcMain(s)); }},
    {KeyVacVdc, FillRule::None, [](const PanelState &s) { return measuring(s) && !s.secondaryMode && !s.shiftActive; }},
    {KeyOhms, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.secondaryMode; }},
    {KeyRangeUp, FillRule::None, [](const PanelState &s) { return measuring(s) && !s.secondaryMode; }},
    {KeyRangeAuto, FillRule::None, [](const PanelState &s) { return measuring(s) && !s.secondaryMode; }},
    {KeyRangeDown, FillRule::None, [](const PanelState &s) { return measuring(s) && !s.secondaryMode; }},
    {KeyFunction2, FillRule::Function2, [](const PanelState &s) { return measuring(s); }},
    {KeyHz, FillRule::Grey,
     [](const PanelState &s) {
         // In secondary mode, Hz is offered only while the main display measures VAC (2) or IAC
         // (4).
         return measuring(s) && !s.shiftActive && (!s.secondaryMode || s.mainFunction == FunctionVac || s.mainFunction == FunctionIac);
     }},
    {KeyHold, FillRule::Grey, [](const PanelState &s) { return s.connected && !s.shiftActive; }},
    {KeyIdc, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.shiftActive && (!s.secondaryMode || !acDcMain(s)); }},
    {KeyIac, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.shiftActive && (!s.secondaryMode || !acDcMain(s)); }},
    {KeyIacIdc, FillRule::None, [](const PanelState &s) { return measuring(s) && !s.secondaryMode && !s.shiftActive; }},
    {KeyContinuity, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.shiftActive && !s.secondaryMode; }},
    {KeyCap, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.shiftActive && !s.secondaryMode; }},
    {KeyNull, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.shiftActive && !s.secondaryMode; }},
    {KeyDeg, FillRule::Grey, [](const PanelState &s) { return measuring(s) && !s.shiftActive && !s.secondaryMode; }},
    {KeyRunStop, FillRule::RunStop, [](const PanelState &s) { return s.connected && !s.shiftActive && (s.loggingRunning || !s.logBusy); }},
    {KeyManLog, FillRule::LightGrey, [](const PanelState &s) { return s.logCount > 0 && !s.loggingRunning && !s.logBusy; }},
};

// Enabled Grey and LightGrey keys are transparent; disabled ones are filled grey. Run/stop shows
// Latched while a run goes on. Function2 shows its latched state even when disabled, using
// SecondLatchedDisabled rather than Latched.
std::optional<quint32> fillFor(FillRule rule, bool enabled, const PanelState &s)
{
    using namespace PanelColors;
    switch (rule) {
    case FillRule::Grey:
        return enabled ? Transparent : KeyGrey;
    case FillRule::LightGrey:
        return enabled ? Transparent : KeyLightGrey;
    case FillRule::RunStop:
        return enabled ? (s.loggingRunning ? Latched : Transparent) : KeyLightGrey;
    case FillRule::Function2:
        if (enabled)
            return s.secondaryMode ? Latched : Transparent;
        return s.secondaryMode ? SecondLatchedDisabled : KeyLightGrey;
    case FillRule::None:
        break;
    }
    return std::nullopt;
}

} // namespace

PanelKeysView panelKeysView(const PanelState &input)
{
    // A copy, so a disconnected panel can force hold off without changing the caller's state. The
    // forced value is handed back through view.holdActive.
    PanelState s = input;
    if (!s.connected)
        s.holdActive = false;

    PanelKeysView view;
    view.holdActive = s.holdActive;
    // Each rule writes only its own key's entries, so the order of the table does not change the
    // result.
    for (const KeyRule &rule : keyRules) {
        const bool on = rule.enabled(s);
        view.enabled[rule.key] = on;
        view.fill[rule.key] = fillFor(rule.fill, on, s);
    }
    // The hold lamp follows the possibly forced flag: off whenever the link is down.
    view.holdLedStroke = s.holdActive ? PanelColors::HoldOn : PanelColors::HoldOff;
    view.loggingSettingsMenu = !s.loggingRunning;
    // Export all follows the same rule as the manual log key.
    view.exportAllMenu = s.logCount > 0 && !s.loggingRunning && !s.logBusy;
    view.importMenu = !s.loggingRunning && !s.logBusy;
    view.downloadLogMenu = s.connected && !s.loggingRunning && !s.logBusy;
    return view;
}
