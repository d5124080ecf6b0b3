#pragma once

#include <QString>

// The meter's vocabulary for the link itself.
namespace Commands {

inline const QString Identify = QStringLiteral("*idn?");
inline const QString OperationComplete = QStringLiteral(";*OPC?");
inline const QString Read = QStringLiteral("READ?");
inline const QString Read2 = QStringLiteral("READ2?");
inline const QString Mode = QStringLiteral("MODE?");
inline const QString Mode2 = QStringLiteral("MODE2?");
inline const QString LogCount = QStringLiteral("LOGCOUNT?");
inline const QString Log = QStringLiteral("LOG?");

// The text a supported meter's identification contains, letter case included.
inline const QString MeterIdentity = QStringLiteral("ORVELTRON, K472");

inline bool isQuery(const QString &command)
{
    return command.contains(QLatin1Char('?'));
}

// How long a reply may take, and how long it may be. The meter's log comes as one long line; it
// may take as long as it keeps arriving, but not pause for longer than LogSilenceMs.
inline constexpr int ReplyTimeoutMs = 2000;
inline constexpr int LogSilenceMs = 60000;
inline constexpr qsizetype LogReplyLimit = 64 * 1024 * 1024;
// After a long reply that was cut or refused, what still comes is dropped until the line has been
// quiet for DrainQuietMs; a meter still sending after DrainLimitMs has its link reset instead.
inline constexpr int DrainQuietMs = 300;
inline constexpr int DrainLimitMs = 5000;
inline constexpr qsizetype SerialReplyLimit = 14999;
inline constexpr qsizetype NetworkLineLimit = 16384;

} // namespace Commands
