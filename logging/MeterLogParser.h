#pragma once

#include "logging/LogPoints.h"
#include "logging/LogStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <atomic>

// The meter's own log as its reply to "LOG?" brings it: records closed by ",", each made of an
// identifier, one or more blanks, the value, one or more blanks and the units (which may hold
// blanks themselves). Each record becomes a row of a prepared log: the identifier, "--" for the
// time stamp, the value and the units, each trimmed and kept as received; the unit headers are
// "Values" and "Units". Records are cut at the last blank of the first and of the second run of
// blanks, counted in the record without the blanks around it; an empty record is skipped.
// Feed it the reply's bytes as they arrive, in any pieces: the rows are the same. The graph's points
// (each record's value at its record number, as LogPoints::ofRecords gives them) are gathered as
// the records come, so the log is ready to be drawn the moment the reply has ended.
class MeterLogParser {
public:
    static constexpr int TracedRecords = 100;

    MeterLogParser();

    void feed(QByteArrayView bytes);
    // The reply has ended: a last record without its closing comma is stored too, unless the reply
    // was cut short, which leaves that record incomplete.
    void finish(bool cutShort = false);

    // Records stored so far; read from any thread while another feeds.
    qsizetype records() const { return records_.load(std::memory_order_relaxed); }
    // "Record N: 'record'" for the first TracedRecords records.
    const QStringList &traceLines() const { return trace_; }
    // The prepared log, to take the log's place; once, after finish().
    LogStore takeLog();
    // Its points; once, after finish().
    LogPoints takePoints();

private:
    void storeRecord(QByteArrayView record);

    QByteArray partial_; // the start of a record whose comma has not arrived yet
    LogStore log_;
    PointSeries values_;
    QStringList trace_;
    std::atomic<qsizetype> records_{0};
};
