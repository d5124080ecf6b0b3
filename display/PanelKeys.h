#pragma once

#include <QtGlobal>
#include <array>
#include <optional>

// Keys whose availability follows the panel state, in the order they are set.
enum PanelKey : int {
    KeyVdc,
    KeyVac,
    KeyVacVdc,
    KeyOhms,
    KeyRangeUp,
    KeyRangeAuto,
    KeyRangeDown,
    KeyFunction2,
    KeyHz,
    KeyHold,
    KeyIdc,
    KeyIac,
    KeyIacIdc,
    KeyContinuity,
    KeyCap,
    KeyNull,
    KeyDeg,
    KeyRunStop,
    KeyManLog,
    PanelKeyCount,
};

// Function indexes the key rules look at.
inline constexpr int FunctionVac = 2;
inline constexpr int FunctionIac = 4;
inline constexpr int FunctionCont = 6;
inline constexpr int FunctionVAcDc = 10;
inline constexpr int FunctionIAcDc = 11;
inline constexpr int FunctionTempC = 12;

struct PanelState {
    bool connected = false;
    bool loggingRunning = false;
    bool shiftActive = false;
    bool secondaryMode = false;
    bool holdActive = false;
    int mainFunction = 0;
    int logCount = 0;
    // A log file is being written or read, or the meter's log is coming in: the log must not change.
    bool logBusy = false;
};

namespace PanelColors {
inline constexpr quint32 Transparent = 0x00000000;
inline constexpr quint32 KeyGrey = 0xFF707070;
inline constexpr quint32 KeyLightGrey = 0xFFB6B6B6;
inline constexpr quint32 Latched = 0x6600FF00;
inline constexpr quint32 SecondLatchedDisabled = 0xFF80FF80;
inline constexpr quint32 HoldOn = 0xFFFF8800;
inline constexpr quint32 HoldOff = 0xFF441100;
inline constexpr quint32 ShiftOn = 0x660000FF;
inline constexpr quint32 ShiftOff = 0x44222222;
inline constexpr quint32 Function2Off = 0x0000FF00;
} // namespace PanelColors

// What the panel shows after a refresh; keys without a fill of their own have none.
struct PanelKeysView {
    bool holdActive = false;
    std::array<bool, PanelKeyCount> enabled{};
    std::array<std::optional<quint32>, PanelKeyCount> fill{};
    quint32 holdLedStroke = PanelColors::HoldOff;
    bool loggingSettingsMenu = false;
    bool exportAllMenu = false;
    bool importMenu = false;
    bool downloadLogMenu = false;
};

PanelKeysView panelKeysView(const PanelState &state);
