#pragma once

#include <QString>
#include <array>

// The nine function lamps, in the order they are set.
enum FunctionLed : int { VdcLed, VacLed, IdcLed, IacLed, OhmsLed, HzLed, ContinuityLed, CapLed, DegLed, FunctionLedCount };

inline constexpr quint32 LedLit = 0xFF00FF00;
inline constexpr quint32 LedDark = 0xFF004400;

// A mode reply turned into what the panel shows.
struct ModeView {
    int functionIndex = 0;
    QString rangeText;
    bool autoranging = false;
    std::array<bool, FunctionLedCount> lit{};
    bool showRange = false; // false: range readout and auto/fixed label are empty
    QString autoManText;
};

// "MODE?" reply of the main display.
ModeView mainModeView(const QString &reply);
// "MODE2?" reply of the second display.
ModeView secondModeView(const QString &reply);

// The placeholder reply while disconnected.
inline const QString NoModeReply = QStringLiteral("NONE, NONE, NONE");
