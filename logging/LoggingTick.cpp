#include "logging/LoggingTick.h"

#include "common/TimeSpan.h"
#include "common/StatusText.h"
#include "logging/LogRun.h"

namespace {
// Status texts the progress text may replace; any other message stays.
bool progressMayReplace(const QString &status)
{
    return trimControl(status).isEmpty() || status.startsWith(QLatin1String("Logged")) || status.startsWith(QLatin1String("No Response"))
        || status.startsWith(QLatin1String("Timed out"));
}
} // namespace

LoggingTickResult loggingTick(LogRun &run, const LoggingTickInput &input)
{
    if (!input.mainReplyTaken || !input.connected || !run.LoggingRunning)
        return {};
    run.skipMissedReadings(input.intervalMs);
    if (!run.IsReadingDue(input.intervalMs))
        return {};
    const DisplaySlots &readings = *input.readings;
    run.AppendReading(readings.readingValid[SlotMain], readings.readingValue[SlotMain], readings.readingValid[SlotSub],
                      readings.readingValue[SlotSub]);

    const LogStore &log = run.Log;
    const QString progress = QStringLiteral("Logged ") + QString::number(log.LogCount()) + QStringLiteral(" readings over ")
        + TimeSpanText(qint64(log.LastElapsed * 1000));
    if (const qint64 behind = readingsBehind(run, input.intervalMs); behind > 0)
        return {true, progress + QStringLiteral(" - ") + QString::number(behind) + QStringLiteral(" readings behind!")};
    if (progressMayReplace(input.statusText))
        return {true, progress};
    return {true, std::nullopt};
}

qint64 readingsBehind(const LogRun &run, qint64 intervalMs)
{
    const qint64 elapsed = run.runElapsedMs();
    const qint64 n = run.dueCount();
    if (intervalMs < 1 || elapsed <= (n + 2) * intervalMs)
        return 0;
    return elapsed / intervalMs - n;
}
