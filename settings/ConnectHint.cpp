#include "settings/ConnectHint.h"

#include "app/ConnectionTypes.h"

QString connectTarget(const ConnectionSettings &settings)
{
    switch (settings.kind) {
    case Network:
        return QStringLiteral(" to '") + settings.tcpHost + QLatin1Char(':') + QString::number(settings.tcpPort)
            + QStringLiteral("' using a network connection");
    case Serial:
        return QStringLiteral("using USB or RS232 on ") + settings.comPort;
    default:
        return QStringLiteral("Unknown");
    }
}

QString connectPrompt(const QString &target)
{
    return QStringLiteral("Click 'connect' to connect ") + target;
}

QString connectPowerHint(const QString &target)
{
    return QStringLiteral("Connect ") + target;
}
