#pragma once

#include <QDateTime>
#include <QStringList>
#include <vector>

// One logging run of the log: when it started by the wall clock, how long it ran, how many
// readings it logged and the time stamp its readings continue from.
struct RunRecord {
    QDateTime start;
    qint64 lengthMs = 0;
    qsizetype readings = 0;
    double firstTimeStamp = 0; // seconds
    bool operator==(const RunRecord &) const = default;
};

// The runs as the statistics window lists them, one line each:
// "Run 2: started 2026-12-17 09:30:05, ran 01m 20s, 80 readings from 12.5 s".
QStringList runLines(const std::vector<RunRecord> &runs);
