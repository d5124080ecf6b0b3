/*
 * One step of the logging loop. Once a main reply is taken, the meter is connected and a run is
 * going, it skips missed readings and, when a reading is due, appends the latest readings of both
 * displays. A reading whose units differ from the run's headers goes in as not valid. The result
 * tells whether a reading was logged and may carry a new status line: the units message first,
 * else progress with a behind count, else plain progress only when the present status is one it
 * may overwrite.
 */
#include "logging/LoggingTick.h"

#include "common/TimeSpan.h"
#include "common/StatusText.h"
#include "logging/LogRun.h"

namespace {

// These prefixes also let progressMayReplace recognise a units message, so progress replaces it
// once the units match again.
const QString MainOtherUnits = QStringLiteral("Meter now reads ");
const QString SubOtherUnits = QStringLiteral("2nd display now reads ");

// Status texts the progress text may replace; any other message stays.
bool progressMayReplace(const QString &status)
{
    // A blank status, an earlier progress line, a "No Response" or "Timed out" message and a units
    // message may be replaced; any other message stays.
    return trimControl(status).isEmpty() || status.startsWith(QLatin1String("Logged")) || status.startsWith(QLatin1String("No Response"))
        || status.startsWith(QLatin1String("Timed out")) || status.startsWith(MainOtherUnits) || status.startsWith(SubOtherUnits);
}

// Whether the readings of both displays come in the units the run logs. A run without units for a
// display, or a reply without units (a status word), checks nothing.
struct UnitsCheck {
    bool mainMatches = true;
    bool subMatches = true;
    QString message; // what the status line says while they differ
};

UnitsCheck checkUnits(const LogStore &log, const DisplaySlots &readings)
{
    const auto matches = [&](int column, int slot) {
        const QString &logs = log.header(column);
        const QString &reads = readings.replyUnits[slot];
        // An empty header or empty reply units count as a match, so a run without units accepts
        // every reading.
        return logs.isEmpty() || reads.isEmpty() || reads == logs;
    };
    // The message stays empty unless at least one display differs.
    UnitsCheck check{matches(LogStore::Data1Column, SlotMain), matches(LogStore::Data2Column, SlotSub), {}};
    const auto differ = [&](const QString &opening, int column, int slot, const QString &readingsWord) {
        return opening + readings.replyUnits[slot] + QStringLiteral("; this run logs ") + log.header(column) + QStringLiteral(" - ")
            + readingsWord + QStringLiteral(" are logged as --");
    };
    // When both displays differ, one combined message names both units.
    if (!check.mainMatches && !check.subMatches)
        check.message = MainOtherUnits + readings.replyUnits[SlotMain] + QStringLiteral(" and ") + readings.replyUnits[SlotSub]
            + QStringLiteral("; this run logs ") + log.header(LogStore::Data1Column) + QStringLiteral(" and ")
            + log.header(LogStore::Data2Column) + QStringLiteral(" - readings are logged as --");
    else if (!check.mainMatches)
        check.message = differ(MainOtherUnits, LogStore::Data1Column, SlotMain, QStringLiteral("main readings"));
    else if (!check.subMatches)
        check.message = differ(SubOtherUnits, LogStore::Data2Column, SlotSub, QStringLiteral("2nd readings"));
    return check;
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
    const UnitsCheck units = checkUnits(run.Log, readings);
    run.AppendReading(readings.readingValid[SlotMain] && units.mainMatches, readings.readingValue[SlotMain],
                      readings.readingValid[SlotSub] && units.subMatches, readings.readingValue[SlotSub]);
    // The units message takes priority over progress, so it stays on the status line for as long
    // as the units differ.
    if (!units.message.isEmpty())
        return {true, units.message};

    const LogStore &log = run.Log;
    // LastElapsed is in seconds; times 1000 and cast to qint64 gives whole milliseconds,
    // truncated.
    const QString progress = QStringLiteral("Logged ") + QString::number(log.LogCount()) + QStringLiteral(" readings over ")
        + TimeSpanText(qint64(log.LastElapsed * 1000));
    if (const qint64 behind = readingsBehind(run, input.intervalMs); behind > 0)
        return {true, progress + QStringLiteral(" - ") + QString::number(behind) + QStringLiteral(" readings behind!")};
    if (progressMayReplace(input.statusText))
        return {true, progress};
    // A reading was logged, but the present status message is left as it is.
    return {true, std::nullopt};
}

qint64 readingsBehind(const LogRun &run, qint64 intervalMs)
{
    const qint64 elapsed = run.runElapsedMs();
    const qint64 n = run.dueCount();
    // An interval below 1 ms gives 0, which avoids dividing by zero. With 1000 ms and 10 readings
    // due, nothing counts until more than 12000 ms have passed; at 15000 ms, 15000 / 1000 - 10 = 5
    // readings behind.
    if (intervalMs < 1 || elapsed <= (n + 2) * intervalMs)
        return 0;
    return elapsed / intervalMs - n;
}
