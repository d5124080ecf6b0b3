#pragma once

#include "common/ConnectionTypes.h"

#include <QString>

// `ConnectTarget`: how the next connection will be made.
QString connectTarget(const ConnectionSettings &settings);

// The status-line prompt shown while disconnected.
QString connectPrompt(const QString &target);

// The power key's hint while disconnected.
QString connectPowerHint(const QString &target);
