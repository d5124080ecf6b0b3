#pragma once

#include <QString>
#include <QtGlobal>

class LogStore;

// Where the readings of a run go as they are logged. Each step returns false when the output
// cannot be written; error() then names it and says why.
class LogOutput {
public:
    virtual ~LogOutput() = default;

    // The run has started with the log's unit headers set: the header line.
    virtual bool begin(const LogStore &store, const QString &identification) = 0;
    // Every row of the log not written yet, logged at loggedAtMs (milliseconds since 1970 UTC).
    virtual bool append(const LogStore &store, qint64 loggedAtMs) = 0;
    // The run has ended: everything is written and, for a file, on the disk.
    virtual bool finish() = 0;
    virtual QString error() const = 0;
    // The meter's link is up (identified, or regained) or down (lost, closed).
    virtual void linkChanged(bool /*up*/) {}
};
