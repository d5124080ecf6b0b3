#pragma once

#include <QString>
#include <optional>

// The logging interval as the dialog shows it: seconds in the general number text (1000 ms: "1").
QString logIntervalText(int intervalMs);

// An entry of the logging interval dialog, read as seconds with "." as decimal point.
struct LogIntervalEntry {
    std::optional<int> intervalMs;    // accepted: whole milliseconds, truncated toward zero
    QString rejection;                // refused: the message to show
    std::optional<QString> fieldText; // refused: what the field shows from now on, if it changes
};
LogIntervalEntry readLogIntervalEntry(const QString &text);

// The meter's reading cycle: as measured while connected, otherwise the shortest it can be.
struct ReadingCycle {
    int ms = 0;
    bool measured = false;
};

// How often a run really logs at an interval, for the dialog to say beside the field: at most one
// reading per reading cycle.
QString logRhythmText(int intervalMs, ReadingCycle cycle);
