#pragma once

#include "logging/PointSeries.h"

class LogStore;

// What a point's place along the graph's bottom axis is.
enum class PointKey {
    ElapsedTime,  // the reading's time stamp, seconds
    RecordNumber, // the record's number in the meter's own log, from 1
};

// The log as numbers: every row whose time stamp is a number gives a point to each data column
// that holds a number there. The graph draws these and the statistics count them. Made on any
// thread, so a whole log's points can be gathered beside the window and handed over in one step.
struct LogPoints {
    PointSeries main;   // the main readings
    PointSeries second; // the 2nd readings
    PointKey key = PointKey::ElapsedTime;

    // The points of the whole log.
    static LogPoints of(const LogStore &store);
    // The points of the meter's own log: each record's value at its record number (its rows have
    // no time stamps).
    static LogPoints ofRecords(const LogStore &store);
    // The next points of both series begin a new stretch of line (a new run).
    void startSegment();
    // Adds the points of rows from .. to - 1.
    void addRows(const LogStore &store, qsizetype from, qsizetype to);
    // Adds the points of rows from .. to - 1 to the ends of two lists, for points gathered in pieces
    // as a log is read and made into series (in any order) once it is whole.
    static void gather(const LogStore &store, qsizetype from, qsizetype to, std::vector<LogPoint> &main, std::vector<LogPoint> &second);
    void clear();
    // The series of Data1Column or Data2Column.
    const PointSeries &series(int dataColumn) const;
};
