#pragma once

#include "common/DisplaySlots.h"

#include <QString>
#include <optional>

class LogRun;

// What the display tick knows when it comes to logging.
struct LoggingTickInput {
    bool mainReplyTaken = false; // this tick took a new main reply
    bool connected = false;
    const DisplaySlots *readings = nullptr; // validity and values of the main and 2nd readings
    qint64 intervalMs = 0;
    QString statusText; // what the status line shows now
};

struct LoggingTickResult {
    bool appended = false;
    std::optional<QString> statusText; // the status line's new text, if it changes
};

// The logging step of one display tick: at most one reading, only on a tick that brought a new
// main reply, while a run is in progress and the meter is connected; then the progress text
// ("Logged N readings over ...", or how many readings the log is behind). A reading in other units
// than the run's is logged as "--", and while that lasts the status line says so at every reading
// in place of the progress.
LoggingTickResult loggingTick(LogRun &run, const LoggingTickInput &input);

// How many readings the run is behind its interval, as the progress text reports it: only once
// it lags by more than two intervals; 0 otherwise.
qint64 readingsBehind(const LogRun &run, qint64 intervalMs);
