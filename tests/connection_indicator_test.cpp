/*
 * Tests the functions that turn a connection state and its settings into what the window shows:
 * status text and colour, the power key's fill, hint and whether it can be pressed, three menu
 * flags, and what to reset or release. Each test builds IndicatorInputs with the inputs helper and
 * checks fields of the returned ConnectionIndicator; no window or link runs. Fields can be left
 * unset, and for a state outside the enum every shown field but the reading reset stays unset. The
 * file also checks the reconnection messages, the connect hints and the reduction of text to one
 * status line.
 */
#include "settings/ConnectionIndicator.h"
#include "common/ConnectionTypes.h"
#include "common/StatusText.h"
#include "link/Reconnection.h"
#include "settings/ConnectHint.h"

#include <gtest/gtest.h>

namespace {
// Inputs are the state, settings (kind, serial port, host, port), the identification, and a
// connect target text that the Disconnected hint uses after "Connect ".
IndicatorInputs inputs(TConnectionState state, int kind = Serial)
{
    return {state,
            {kind, QStringLiteral("/dev/ttyUSB1"), QStringLiteral("127.0.0.1"), 9221},
            QStringLiteral("ORVELTRON, K472, 1.0"),
            QStringLiteral("using USB or RS232 on /dev/ttyUSB1")};
}
} // namespace

TEST(ConnectionIndicator, EachStateSetsItsIndicator)
{
    const ConnectionIndicator connecting = connectionIndicator(inputs(Connecting));
    EXPECT_EQ(connecting.statusText, "Connecting...");
    EXPECT_EQ(connecting.powerHint, "Connecting - Please wait...");
    EXPECT_EQ(connecting.statusColor, IndicatorColors::StatusGrey);
    EXPECT_TRUE(connecting.clearStatusLine);
    EXPECT_EQ(connecting.powerEnabled, false);
    // All three menu flags are off while connecting, and the power key can't be pressed until the
    // attempt ends.
    EXPECT_EQ(connecting.menus, (ConnectionMenus{false, false, false}));
    EXPECT_TRUE(connecting.resetReadings);

    const ConnectionIndicator disconnecting = connectionIndicator(inputs(Disconnecting));
    EXPECT_EQ(disconnecting.statusText, "Disconnecting...");
    EXPECT_EQ(disconnecting.powerHint, "Disconnecting - Please wait...");
    EXPECT_EQ(disconnecting.powerEnabled, false);

    const ConnectionIndicator connected = connectionIndicator(inputs(Connected));
    EXPECT_EQ(connected.statusText, "CONNECTED");
    EXPECT_EQ(connected.statusColor, IndicatorColors::StatusGreen);
    EXPECT_EQ(connected.powerFill, IndicatorColors::PowerOn);
    // The connected hint joins the identification with the serial port because the kind is Serial.
    EXPECT_EQ(connected.powerHint, "Disconnect from ORVELTRON, K472, 1.0 on /dev/ttyUSB1");
    EXPECT_EQ(connected.powerEnabled, true);
    EXPECT_EQ(connected.menus, (ConnectionMenus{false, true, false}));
    EXPECT_FALSE(connected.resetReadings);
    EXPECT_FALSE(connected.clearStatusLine);

    const ConnectionIndicator disconnected = connectionIndicator(inputs(Disconnected));
    EXPECT_EQ(disconnected.statusText, "DISCONNECTED");
    EXPECT_EQ(disconnected.statusColor, IndicatorColors::StatusGrey);
    EXPECT_EQ(disconnected.powerFill, IndicatorColors::PowerOff);
    // The Disconnected hint is "Connect " followed by the fourth input unchanged.
    EXPECT_EQ(disconnected.powerHint, "Connect using USB or RS232 on /dev/ttyUSB1");
    EXPECT_TRUE(disconnected.showNoMode);
    EXPECT_TRUE(disconnected.releaseUnitLocks);
    EXPECT_EQ(disconnected.menus, (ConnectionMenus{true, false, true}));
}

TEST(ConnectionIndicator, ALinkTriedAgainShowsReconnectingWithTheReadingsReset)
{
    IndicatorInputs in = inputs(Connected);
    // The reconnecting flag is set on top of a Connected state.
    in.reconnecting = true;
    const ConnectionIndicator reconnecting = connectionIndicator(in);
    EXPECT_EQ(reconnecting.statusText, "Reconnecting...");
    EXPECT_EQ(reconnecting.statusColor, IndicatorColors::StatusGrey);
    EXPECT_TRUE(reconnecting.resetReadings);
    // The link can still be closed, and nothing is cleared that the status line says.
    EXPECT_EQ(reconnecting.powerEnabled, true);
    EXPECT_EQ(reconnecting.powerHint, "Disconnect from ORVELTRON, K472, 1.0 on /dev/ttyUSB1");
    EXPECT_EQ(reconnecting.menus, (ConnectionMenus{false, true, false}));
    EXPECT_FALSE(reconnecting.clearStatusLine);
    // Only a connection is reconnecting.
    in.state = Disconnected;
    EXPECT_EQ(connectionIndicator(in).statusText, "DISCONNECTED");
}

TEST(Reconnection, TextsAndTheSameMeter)
{
    // The texts contain a non-ASCII dash, so each expectation is built with fromUtf8.
    EXPECT_EQ(Reconnection::reconnectingText(0), QString::fromUtf8("Link lost — reconnecting (0 s)..."));
    EXPECT_EQ(Reconnection::reconnectingText(125), QString::fromUtf8("Link lost — reconnecting (125 s)..."));
    EXPECT_EQ(Reconnection::regainedText(3, "Connected to X on Y"), QString::fromUtf8("Link regained after 3 s — Connected to X on Y"));
    EXPECT_EQ(Reconnection::notRegainedText(60), QString::fromUtf8("Link lost — not regained within 60 s"));
    EXPECT_EQ(Reconnection::otherDeviceText("ACME, 1"), QString::fromUtf8("Link lost — another device answered: ACME, 1"));
    // sameMeter ignores leading and trailing whitespace and the carriage return but compares the
    // rest whole, so another third field or an empty reply is a different meter.
    EXPECT_TRUE(Reconnection::sameMeter("ORVELTRON, K472, 0, 1.01", " ORVELTRON, K472, 0, 1.01\r"));
    EXPECT_FALSE(Reconnection::sameMeter("ORVELTRON, K472, 0, 1.01", "ORVELTRON, K472, 1234, 1.01"));
    EXPECT_FALSE(Reconnection::sameMeter("ORVELTRON, K472, 0, 1.01", ""));
}

TEST(ConnectionIndicator, ConnectedHintNamesTheLink)
{
    EXPECT_EQ(connectionIndicator(inputs(Connected, Network)).powerHint, "Disconnect from ORVELTRON, K472, 1.0 on 127.0.0.1:9221");
    // Kind 7 is neither Serial nor Network, so the link is named "unknown connection".
    EXPECT_EQ(connectionIndicator(inputs(Connected, 7)).powerHint, "Disconnect from ORVELTRON, K472, 1.0 on unknown connection");
}

TEST(ConnectionIndicator, OutOfRangeStateOnlyResetsTheReadings)
{
    // 9 is no state of the enum.
    const ConnectionIndicator other = connectionIndicator(inputs(TConnectionState(9)));
    EXPECT_FALSE(other.statusText);
    EXPECT_FALSE(other.statusColor);
    EXPECT_FALSE(other.powerHint);
    EXPECT_FALSE(other.powerEnabled);
    EXPECT_FALSE(other.menus);
    EXPECT_TRUE(other.resetReadings);
}

TEST(ConnectHint, DescribesEachKind)
{
    EXPECT_EQ(connectTarget({Serial, "COM12", "h", 1}), "using USB or RS232 on COM12");
    // The network target begins with a space, and connectPrompt keeps it, giving the double space
    // in the prompt.
    EXPECT_EQ(connectTarget({Network, "p", "127.0.0.1", 9221}), " to '127.0.0.1:9221' using a network connection");
    // Kind 5 matches no known kind.
    EXPECT_EQ(connectTarget({5, "p", "h", 1}), "Unknown");
    EXPECT_EQ(connectPrompt(connectTarget({Network, "p", "127.0.0.1", 9221})),
              "Click 'connect' to connect  to '127.0.0.1:9221' using a network connection");
    EXPECT_EQ(connectPowerHint("Unknown"), "Connect Unknown");
}

TEST(StatusText, OneTrimmedLine)
{
    // Each line break becomes one space, so "\r\n" gives two spaces and "\n" one, and the ends are
    // trimmed.
    EXPECT_EQ(statusLineText("  first\r\nsecond\nthird \t"), "first  second third");
    // Control characters don't survive into the text, and the spaces left around "ok" are trimmed.
    EXPECT_EQ(statusLineText("\x01\x02 ok \x7f"), "ok");
    EXPECT_EQ(statusLineText(""), "");
}
