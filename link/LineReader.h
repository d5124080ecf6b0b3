#pragma once

#include "common/LineSink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

class QIODevice;

// How a transport frames the lines it receives.
struct LineRules {
    QByteArrayView terminator; // ends in a line feed: "\n" or "\r\n"
    qsizetype limit = 0;       // the longest line, its terminator not counted
    // A longer line is cut at the limit and returned as if complete, the rest staying in the input;
    // otherwise it is an error.
    bool cutAtLimit = false;
    bool dropNul = false; // NUL bytes are dropped as they arrive and count toward nothing
};

// How long a line may take: in all, or without a single byte arriving.
struct LineWait {
    enum Kind { Total, Silence };
    int ms = 0;
    Kind kind = Total;
};

struct LineRead {
    enum Status {
        Complete, // the line up to its terminator
        Cut,      // the first limit bytes of a longer line
        TimedOut,
        Stopped,
        TooLong, // longer than the limit, when lines are not cut
        Broken,  // the device can deliver no more
        Refused, // the sink wanted no more of the line
    };
    Status status = TimedOut;
    // Without the terminator; otherwise the part that had arrived, which is used up all the same.
    // Valid until the reader's next read or discard.
    QByteArrayView line;

    bool hasLine() const { return status == Complete || status == Cut; }
};

// A LineSink takes the bytes of the line as they arrive (without NULs or the terminator), so a consumer
// can work on a long line before it is complete. The read's status says whether they made a whole line.
// A sink that wants no more ends the read (Refused), the bytes received so far used up.

// What the reader asks of the world around it while it waits.
struct LineHooks {
    std::function<bool()> stopRequested;
    std::function<bool()> broken;    // the device can deliver no more
    std::function<qint64()> clockMs; // a monotonic clock; the steady clock when empty
};

// Reads lines from a device, taking each byte that arrived once. What arrives after a line stays
// for the next read. Waits in slices of at most SliceMs, so a stop request ends a read quickly.
class LineReader {
public:
    static constexpr int SliceMs = 20;

    explicit LineReader(QIODevice *device = nullptr) : device_(device) {}

    // Another device, or none; what was received from the old one is dropped.
    void setDevice(QIODevice *device);
    LineRead read(const LineRules &rules, LineWait wait, const LineHooks &hooks, const LineSink &sink = {});
    // Drops what has been received and not yet read as a line.
    void discard();
    // Drops what arrives until nothing has come for quietMs; false when bytes still kept coming
    // after limitMs, or the device broke, or a stop was requested.
    bool drain(int quietMs, int limitMs, const LineHooks &hooks);

private:
    qsizetype takeArrived();
    void dropConsumed();

    QIODevice *device_;
    QByteArray received_;    // from the start of the line being read
    qsizetype consumed_ = 0; // bytes at the start of received_ that the last read used up
};
