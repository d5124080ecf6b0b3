/*
 * A LinkContext for tests that appends each status, trace and lamp change to public lists a test
 * inspects. It keeps the connection state and the stop and resync flags as atomics that a test can
 * set.
 */
#pragma once

#include "common/ConnectionTypes.h"
#include "link/LinkContext.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <atomic>

// A link context for tests: records what the link reports and pauses for real.
class RecordingContext : public LinkContext {
public:
    QStringList statuses;
    QStringList traces;
    QStringList lamps; // "tx+", "tx-", "rx+", "rx-"
    std::atomic<TConnectionState> state{Connected};
    std::atomic<bool> stop{false};
    std::atomic<bool> resync{false};

    void status(const QString &text) override { statuses << text; }
    void trace(const QString &text) override { traces << text; }
    void txLamp(bool bright) override { lamps << (bright ? "tx+" : "tx-"); }
    void rxLamp(bool bright) override { lamps << (bright ? "rx+" : "rx-"); }
    TConnectionState connectionState() const override { return state; }
    void setConnectionState(TConnectionState s) override { state = s; }
    bool stopRequested() const override { return stop; }
    void pause(int ms) override
    {
        const QDeadlineTimer deadline(ms);
        // Sleeps in 5 ms steps, so a stop request cuts the wait short within about 5 ms.
        while (!stop && !deadline.hasExpired())
            QThread::msleep(5);
    }
    // exchange(false) reads and clears the flag in one step, so each request is taken only once.
    bool takeResyncNeeded() override { return resync.exchange(false); }
};
