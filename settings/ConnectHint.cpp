/*
 * Builds the texts that name the next connection: connectTarget describes it from the settings'
 * connection kind, and the prompt and the power hint put their words before that description.
 */
#include "settings/ConnectHint.h"

#include "settings/HostEntry.h"

QString connectTarget(const ConnectionSettings &settings)
{
    switch (settings.ConnectionKind) {
    case Network:
        return QStringLiteral(" to '") + hostPortText(settings.strTCPHost, settings.iTCPPort)
            + QStringLiteral("' using a network connection");
    case Serial:
        return QStringLiteral("using USB or RS232 on ") + settings.strCOMPort;
    default:
        // Any connection kind other than network or serial gives "Unknown".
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
