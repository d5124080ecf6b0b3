#pragma once

#include <QString>

// The connection settings as the connect prompt and the power key describe them.
struct ConnectionSettings {
    int kind = 1;
    QString comPort;
    QString tcpHost;
    int tcpPort = 0;
};

// `ConnectTarget`: how the next connection will be made.
QString connectTarget(const ConnectionSettings &settings);

// The status-line prompt shown while disconnected.
QString connectPrompt(const QString &target);

// The power key's hint while disconnected.
QString connectPowerHint(const QString &target);
