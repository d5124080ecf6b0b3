/*
 * Maps the connection state and the retry flag to what the status line and power key show: texts,
 * colors, whether the key is enabled and which menus are on. It also sets flags that tell the
 * caller to reset readings, release unit locks or clear the status line. Texts come first, then
 * the reconnecting override, then enablement and menus.
 */
#include "settings/ConnectionIndicator.h"

#include "common/ConnectionTypes.h"
#include "settings/HostEntry.h"

namespace {

QString disconnectHint(const IndicatorInputs &in)
{
    // The text names the instrument by in.idn, then the port or host and port in use.
    const QString start = QStringLiteral("Disconnect from ") + in.idn + QStringLiteral(" on ");
    switch (in.settings.ConnectionKind) {
    case Serial:
        return start + in.settings.strCOMPort;
    case Network:
        return start + hostPortText(in.settings.strTCPHost, in.settings.iTCPPort);
    default:
        return start + QStringLiteral("unknown connection");
    }
}

} // namespace

ConnectionIndicator connectionIndicator(const IndicatorInputs &in)
{
    ConnectionIndicator out;
    // Any state other than the four leaves the defaults of ConnectionIndicator.
    switch (in.state) {
    case Connecting:
        out.statusText = QStringLiteral("Connecting...");
        out.powerHint = QStringLiteral("Connecting - Please wait...");
        break;
    case Disconnecting:
        out.statusText = QStringLiteral("Disconnecting...");
        out.powerHint = QStringLiteral("Disconnecting - Please wait...");
        break;
    case Connected:
        out.statusText = QStringLiteral("CONNECTED");
        out.statusColor = IndicatorColors::StatusGreen;
        out.powerFill = IndicatorColors::PowerOn;
        out.powerHint = disconnectHint(in);
        break;
    case Disconnected:
        out.statusColor = IndicatorColors::StatusGrey;
        out.statusText = QStringLiteral("DISCONNECTED");
        out.powerFill = IndicatorColors::PowerOff;
        // in.connectTarget arrives already built, so the hint only puts "Connect " before it.
        out.powerHint = QStringLiteral("Connect ") + in.connectTarget;
        out.showNoMode = true;
        out.releaseUnitLocks = true;
        break;
    default:
        break;
    }

    // Every state except Connected resets the readings.
    out.resetReadings = in.state != Connected;
    // A lost link that is tried again: the readings are not live, the link can still be closed.
    if (in.state == Connected && in.reconnecting) {
        out.statusText = QStringLiteral("Reconnecting...");
        out.statusColor = IndicatorColors::StatusGrey;
        out.resetReadings = true;
    }

    // This second pass runs after the override, so a reconnecting link keeps Connected's menus and
    // an enabled power key.
    switch (in.state) {
    case Connected:
        out.powerEnabled = true;
        out.menus = ConnectionMenus{false, true, false};
        break;
    case Disconnected:
        out.powerEnabled = true;
        out.menus = ConnectionMenus{true, false, true};
        break;
    case Connecting:
    case Disconnecting:
        // Both transitional states clear the status line, turn it grey and disable the power key
        // and all three menus.
        out.clearStatusLine = true;
        out.statusColor = IndicatorColors::StatusGrey;
        out.powerEnabled = false;
        out.menus = ConnectionMenus{false, false, false};
        break;
    default:
        break;
    }
    return out;
}
