#pragma once

#include <QString>

// Keeping a connection through a lost link (a serial device that vanished, a network link given up,
// a meter that stopped answering): the link is tried again every second, the meter identified
// again, and polling goes on.
namespace Reconnection {

inline constexpr int RetryMs = 1000;
// A meter that has answered nothing for this long (several reply timeouts with their pauses) has
// gone: the link is opened again.
inline constexpr int SilenceLimitMs = 10000;
// No limit on how long the link may be tried again.
inline constexpr qint64 Unlimited = -1;

// The same meter answers when its identification is exactly the one the connection began with.
bool sameMeter(const QString &first, const QString &answer);

// The status line while the link is tried again: "Link lost — reconnecting (n s)...".
QString reconnectingText(qint64 seconds);
// The link is back: the connection text of the meter, after how long.
QString regainedText(qint64 seconds, const QString &connectedText);
// The connection ends: not regained in time, or another device answered.
QString notRegainedText(qint64 seconds);
QString otherDeviceText(const QString &idn);

} // namespace Reconnection
