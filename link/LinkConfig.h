#pragma once

#include <QString>

// What one connection attempt uses, copied when it starts: a settings change meanwhile
// applies to the next attempt.
struct LinkConfig {
    int kind = 1;
    QString comPort;
    QString tcpHost;
    int tcpPort = 0;
};
