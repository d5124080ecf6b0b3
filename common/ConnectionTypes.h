#pragma once

#include <QString>

// Connection state of the link to the meter.
enum TConnectionState : int {
    Connecting = 1,
    Disconnecting = 2,
    Connected = 3,
    Disconnected = 4,
};

// How the meter is reached; any other value is an undefined connection.
enum TConnectionKind : int {
    Serial = 1,
    Network = 2,
};

// How the meter is reached: the window's settings, what the settings file and the dialog carry,
// and what one connection attempt copies when it starts.
struct ConnectionSettings {
    int ConnectionKind = Serial;
    QString strCOMPort;
    QString strTCPHost;
    int iTCPPort = 0;
    // A link lost while connected is tried again and polling goes on, instead of the link closing.
    bool reconnect = false;
    bool operator==(const ConnectionSettings &) const = default;
};
