/*
 * Keeps the run state around the log: a per-run stopwatch, due-time counting, appending readings,
 * and what the run/stop and clear keys lead to. SetLogging(true) records the run's first row and
 * start time; AppendReading stamps each row with the run time plus ElapsedOffset, which stopping
 * or EndRun sets to the last stamp so a later run's times carry on. linkRegained only sets a flag
 * that skipMissedReadings turns into skipped due times.
 */
#include "logging/LogRun.h"

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

namespace {
qint64 steadyMilliseconds()
{
    // Started once on first use and shared by every LogRun without a clock of its own; only
    // differences of its values mean anything.
    static const QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

LogCell readingCell(bool valid, double value)
{
    return valid ? LogCell::number(value) : LogCell::dashes();
}
} // namespace

// An empty std::function counts as no clock.
LogRun::LogRun(Clock clock) : clock_(clock ? std::move(clock) : Clock(steadyMilliseconds)) {}

void LogRun::ClearLog()
{
    Log.clear();
}

void LogRun::SetLogging(bool run, const QString &mainUnits, const QString &subUnits)
{
    LoggingRunning = run;
    if (run) {
        Log.setUnitHeaders(mainUnits, subUnits);
        // Rows from earlier runs do not count toward this run's due times.
        Log.RunStartCount = Log.LogCount();
        runStart_ = clock_();
        skipped_ = 0;
        gapPending_ = false;
    } else {
        Log.ElapsedOffset = Log.LastElapsed;
    }
}

void LogRun::EndRun()
{
    if (!LoggingRunning)
        return;
    LoggingRunning = false;
    Log.ElapsedOffset = Log.LastElapsed;
}

qint64 LogRun::runElapsedMs() const
{
    return clock_() - runStart_;
}

bool LogRun::IsReadingDue(qint64 intervalMs) const
{
    // Due times sit on a fixed grid: interval 500 ms with 3 readings and none skipped is due once
    // 1500 ms have passed, however late those readings came.
    return runElapsedMs() >= dueCount() * intervalMs;
}

void LogRun::skipMissedReadings(qint64 intervalMs)
{
    // exchange clears the flag even on an early return, so one regained link skips at most once;
    // an interval below 1 would divide by zero.
    if (!std::exchange(gapPending_, false) || !LoggingRunning || intervalMs < 1)
        return;
    // Interval 1000, 7500 ms elapsed, 3 readings: 7 - 3 = 4 skipped, dueCount 7, 7500 >= 7000, so
    // one reading is due now and the next at 8000.
    skipped_ = std::max(skipped_, runElapsedMs() / intervalMs - (Log.LogCount() - Log.RunStartCount));
}

void LogRun::AppendReading(bool mainValid, double mainValue, bool subValid, double subValue)
{
    // Integer division truncates before the conversion: 12347 ms gives 1234, then 12.34 s.
    const double t = double(runElapsedMs() / 10) / 100 + Log.ElapsedOffset;
    Log.LastElapsed = t;
    Log.appendRow({LogCell::number(Log.nextId()), LogCell::number(t), readingCell(mainValid, mainValue), readingCell(subValid, subValue)});
    Log.LogSaved = false;
}

RunStopStep LogRun::runStopStep(bool connected, const QString &mainUnits, const QString &subUnits) const
{
    if (!connected && !LoggingRunning)
        return {};
    const QString logMain = Log.header(LogStore::Data1Column);
    const QString logSub = Log.header(LogStore::Data2Column);
    // A log without units, a running log (stopping never asks) or matching units toggles at once.
    if ((logMain.isEmpty() && logSub.isEmpty()) || LoggingRunning || (logMain == mainUnits && logSub == subUnits))
        return {RunStopStep::Toggle, {}};
    return {RunStopStep::AskUnits,
            QStringLiteral("UNITS HAVE CHANGED: CLEAR THE LOG?\n\nThe log contains data with units of '") + logMain
                + QStringLiteral("' and '") + logSub + QStringLiteral("' - The readings are now in '") + mainUnits
                + QStringLiteral("' and '") + subUnits
                + QStringLiteral("'. If you continue, the log will be cleared.\n\nDo you want to clear the log and continue?")};
}

ClearStep LogRun::clearStep() const
{
    // Clearing is ignored while running; an empty log clears without a question.
    if (LoggingRunning)
        return {};
    if (Log.LogCount() > 0)
        return {ClearStep::Ask, QStringLiteral("Are you sure you want to clear the log?")};
    return {ClearStep::Clear, {}};
}

QString mainAxisTitle(const QString &units)
{
    return QStringLiteral("Main Reading ") + units;
}

QString subAxisTitle(const QString &units)
{
    return QStringLiteral("2nd Reading ") + units;
}
