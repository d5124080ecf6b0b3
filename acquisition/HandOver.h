#pragma once

#include "acquisition/CycleAllowance.h"
#include "common/ConnectionTypes.h"
#include "common/LineSink.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <optional>

// A flag the window sets and the poll loop reads: setting it publishes it.
class SharedFlag {
public:
    SharedFlag() = default;
    SharedFlag(const SharedFlag &) = delete;
    SharedFlag &operator=(const SharedFlag &) = delete;

    SharedFlag &operator=(bool value)
    {
        value_ = value;
        return *this;
    }
    operator bool() const { return value_; }

private:
    std::atomic<bool> value_{false};
};

// The replies a display tick takes in one step: the main reply, and with it the second reply and the
// mode reply when they are new.
struct TakenReplies {
    std::optional<QString> main;
    std::optional<QString> second;
    std::optional<QString> mode;
};

// A command handed to the poll loop. The id tells its result from that of a command given up earlier.
// A long reply (the meter's log) goes to replySink as it arrives, in the link thread; the result
// then only tells its length.
struct HandedCommand {
    quint64 id = 0;
    QString text;
    LineSink replySink;
};

// What the poll loop got for a command: the meter's reply, and whether a long reply was cut at its limit.
struct CommandReply {
    QString text;
    bool cut = false;
    bool operator==(const CommandReply &) const = default;
};

// What passes between the poll loop (link thread) and the display cycle (UI thread). Every method
// takes the lock itself, so a reply is always seen together with its flag.
class HandOver {
public:
    // Link thread, or the window before the link thread starts.

    // A new link thread: no replies, no command, no result, the default allowance.
    void startConnection();
    // Polling begins: replies from before are not shown.
    void startPolling();
    void postMainReply(const QString &reply);
    void postSecondReply(const QString &reply);
    // Marks the mode as changed when the reply differs from the one before it.
    void postModeReply(const QString &reply);
    QString secondReply() const;
    std::optional<HandedCommand> command() const;
    void postLogCount(int count);
    // The answer to the command with this id: ignored, slot included, when another command has
    // been handed over since; nothing when it is empty. A command that went out makes the readings
    // taken before it stale. cut: a long reply stopped at its limit.
    void postResult(quint64 id, const QString &result, bool cut = false);
    void setLoopTime(int ms);

    // Display cycle (UI thread).
    TakenReplies takeReplies();
    // Replaces any command still in the slot and any result not yet taken.
    void handCommand(quint64 id, const QString &text, const LineSink &replySink = {});
    std::optional<CommandReply> takeResult(quint64 id);
    int loopTime() const;
    int meterLogCount() const;

    // The connection state the loop works by; each transition has one writer.
    TConnectionState connectionState() const { return connectionState_; }
    void setConnectionState(TConnectionState state) { connectionState_ = state; }
    // Makes the change only from the given state; false when the state was another.
    bool changeConnectionState(TConnectionState from, TConnectionState to) { return connectionState_.compare_exchange_strong(from, to); }

    // Set when a reading looked misaligned; the next exchange resynchronises first.
    void requestResync() { resyncNeeded_ = true; }
    bool takeResyncNeeded() { return resyncNeeded_.exchange(false); }

    // Panel flags the loop reads, set by the window where they change.
    SharedFlag loggingRunning;
    SharedFlag secondaryMode;

private:
    mutable QMutex mutex_;

    // Everything a new connection starts without.
    struct State {
        QString mainReply;
        QString secondReply;
        bool mainReplyNew = false;
        bool secondReplyNew = false;
        QString modeReply;
        QString previousModeReply;
        bool modeChanged = false;
        struct Result {
            quint64 id = 0;
            CommandReply reply;
        };
        std::optional<HandedCommand> slot;
        std::optional<Result> result;
        int loopTime = DefaultCycleMs;
        int meterLogCount = 0;
    };
    State s_;

    std::atomic<TConnectionState> connectionState_{Disconnected};
    std::atomic<bool> resyncNeeded_{false};
};
