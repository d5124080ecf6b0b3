#pragma once

#include "cli/LogOutput.h"

#include <QByteArray>

// The readings as lines on a stream (standard output), each line written as its row is appended:
// UTF-8 CSV with the log file's lines (";", the header line first, LF line ends), one JSON object
// per reading, or one line of InfluxDB's line protocol per reading.
class StreamOutput : public LogOutput {
public:
    enum class Format { Csv, JsonLines, Influx };

    StreamOutput(int fileHandle, Format format);

    bool begin(const LogStore &store, const QString &identification) override;
    bool append(const LogStore &store, qint64 loggedAtMs) override;
    bool finish() override { return error_.isEmpty(); }
    QString error() const override { return error_; }

private:
    bool write(const QByteArray &bytes);

    int fd_;
    Format format_;
    QString meter_; // the serial number, for the line protocol
    qsizetype next_ = 0;
    QString error_;
};

// The lines of the CSV stream: the log file's header line and rows in UTF-8, each ended by LF.
QByteArray csvStreamHeader(const LogStore &store, const QString &identification);
QByteArray csvStreamLine(const LogStore &store, qsizetype row);

// One reading as a JSON object on one line, ended by LF, with the clock time it was logged at
// (milliseconds since 1970 UTC):
// {"id":1,"time":0.5,"utc":"2026-12-17T14:03:07.125Z","main":1.2345,"main_units":"Vdc",
//  "main_valid":true,"second":null,"second_units":"","second_valid":false}
// A reading that is not a valid number is null and not valid; a time stamp that is not a number
// (a log from the meter) is null. The numbers are written as the log file writes them.
QByteArray jsonLine(const LogStore &store, qsizetype row, qint64 utcMs);

// A clock time as RFC 3339 in UTC with milliseconds: "2026-12-17T14:03:07.125Z".
QByteArray utcTimeText(qint64 utcMs);
