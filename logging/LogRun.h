#pragma once

#include "logging/LogStore.h"

#include <QString>
#include <functional>

// What a press of the run/stop key leads to.
struct RunStopStep {
    enum Kind { Ignore, Toggle, AskUnits } kind = Ignore;
    QString question; // the units question, for AskUnits
};

// What a press of the clear key leads to.
struct ClearStep {
    enum Kind { Ignore, Clear, Ask } kind = Ignore;
    QString question; // for Ask
};

// The data logger: the log, whether a run is in progress, and the run's stopwatch. Due times are
// counted from the start of the run, so they do not drift, and a late tick logs one reading.
class LogRun {
public:
    using Clock = std::function<qint64()>; // monotonic milliseconds

    // Without a clock the run stopwatch is the system's monotonic clock.
    explicit LogRun(Clock clock = {});

    LogStore Log;
    bool LoggingRunning = false;

    void ClearLog();
    // Starts a run with the units now locked, or stops it.
    void SetLogging(bool run, const QString &mainUnits, const QString &subUnits);
    // The connection ended: the run ends and the log stays, its time stamps to continue.
    void EndRun();
    bool IsReadingDue(qint64 intervalMs) const;
    // The link was lost and is back: at the next reading the due times that passed meanwhile are
    // skipped, so the run goes on at its interval (that reading is taken at once) instead of
    // catching up.
    void linkRegained() { gapPending_ = LoggingRunning; }
    // Skips them when the link was regained; the logging step calls it before asking whether a
    // reading is due.
    void skipMissedReadings(qint64 intervalMs);
    // The due times of the current run so far: its readings and the skipped due times.
    qint64 dueCount() const { return Log.LogCount() - Log.RunStartCount + skipped_; }
    // Time stamp: the run time truncated to hundredths of a second, continued from ElapsedOffset.
    void AppendReading(bool mainValid, double mainValue, bool subValid, double subValue);
    // Milliseconds since the current run started.
    qint64 runElapsedMs() const;

    RunStopStep runStopStep(bool connected, const QString &mainUnits, const QString &subUnits) const;
    ClearStep clearStep() const;

private:
    Clock clock_;
    qint64 runStart_ = 0;
    qint64 skipped_ = 0; // due times of the current run that passed while the link was lost
    bool gapPending_ = false;
};

// The axis titles a run start gives the graph.
QString mainAxisTitle(const QString &units);
QString subAxisTitle(const QString &units);
