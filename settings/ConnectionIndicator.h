#pragma once

#include "settings/ConnectHint.h"

#include <QString>
#include <QtGlobal>
#include <optional>

struct ConnectionMenus {
    bool connect = false;
    bool disconnect = false;
    bool settings = false;
    bool operator==(const ConnectionMenus &) const = default;
};

// What `SetConnectionState` shows for a state; an empty optional leaves that element as it is.
struct ConnectionIndicator {
    std::optional<QString> statusText;
    std::optional<quint32> statusColor;
    std::optional<quint32> powerFill;
    std::optional<QString> powerHint;
    std::optional<bool> powerEnabled;
    std::optional<ConnectionMenus> menus;
    bool clearStatusLine = false; // a transition is running
    bool showNoMode = false;      // all mode lamps dark
    bool releaseUnitLocks = false;
    bool resetReadings = false; // "--" in the reading labels, bargraph collapsed
};

struct IndicatorInputs {
    TConnectionState state = Disconnected;
    ConnectionSettings settings;
    QString idn;
    QString connectTarget;
    bool reconnecting = false; // connected, the link lost and being tried again
};

namespace IndicatorColors {
inline constexpr quint32 StatusGrey = 0xFF666666;
inline constexpr quint32 StatusGreen = 0xFF00AA00;
inline constexpr quint32 PowerOn = 0x8800FF00;
inline constexpr quint32 PowerOff = 0x88004400;
} // namespace IndicatorColors

ConnectionIndicator connectionIndicator(const IndicatorInputs &inputs);
