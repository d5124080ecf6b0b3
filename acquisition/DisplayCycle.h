#pragma once

#include "acquisition/HandOver.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The answer to a command handed to the meter.
struct CommandAnswer {
    QString command;
    QString reply;
    bool cut = false; // a long reply stopped at its limit
};

// What one display tick asks of the window.
struct TickResult {
    bool active = false;                 // false: not connected, nothing to apply
    int nextIntervalMs = 0;              // the display timer's next interval
    std::optional<QString> readRateText; // both figures change every tenth tick
    std::optional<QString> limitFactorText;
    std::optional<QString> status; // for the status line; "" clears it
    QStringList trace;
    bool redrawBargraph = false;         // the window fell behind: draw the bar afresh
    bool releaseUnitLocks = false;       // a command is under way or just answered
    bool beep = false;                   // a command was refused while logging
    std::optional<CommandAnswer> answer; // "LOG?" is answered "--" when the meter's log is empty
    TakenReplies replies;                // for the panel: parse, show, draw

    // The tick brought a new main reply: the panel shows it (unless held) and a logging run may
    // record it, at most once per tick.
    bool newMainReply() const { return replies.main.has_value(); }
};

// The display update cycle and the command queue, without a window: pacing of the display timer,
// the read-rate and limiting-factor figures, the command waiting for the meter, the one in flight
// with its time limit, and the replies taken from the poll loop.
class DisplayCycle {
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    static constexpr int FirstIntervalMs = 200;

    explicit DisplayCycle(Clock clock = steadyClock());

    // One tick of the display timer.
    TickResult tick(bool connected, HandOver &handOver);

    // Takes the command unless one is already waiting; the caller has checked the connection.
    // A reply that goes to a sink may take as long as it keeps arriving.
    bool queueCommand(const QString &command, const ReplySink &sink = {});
    const QString &pendingCommand() const { return pending_; }
    bool commandInFlight() const { return inFlight_.has_value(); }
    // Gives up the command, waiting or in flight: its answer is no longer awaited and readings resume
    // once the poll loop is done with it.
    void abandonCommand(const QString &command);

    // The connection has ended: nothing waits or is awaited, and the next connection's first tick
    // starts the pacing afresh.
    void reset();

    // How long a handed-over command may go unanswered before readings resume; for a reply that
    // goes to a sink, how long it may go without a byte arriving.
    int commandTimeLimitMs = 8000;
    int logCommandTimeLimitMs = 70000;

    static Clock steadyClock();

private:
    struct InFlight {
        quint64 id = 0;
        QString command;
        qint64 since = 0; // handed over, or the last byte of its reply seen
        ReplySink sink;
        std::shared_ptr<std::atomic<qint64>> received; // bytes of the reply, counted as they pass to the sink
        qint64 receivedSeen = 0;
    };

    // Follows the command in flight: its answer, its time limit, or its progress on the status line.
    void followCommand(HandOver &handOver, qint64 now, TickResult &result);
    void handOverCommand(HandOver &handOver, qint64 now);

    Clock clock_;
    std::optional<qint64> lastTick_;
    int intervalMs_ = FirstIntervalMs;
    int tickCounter_ = 0;
    QString limitFactor_;
    QString pending_;
    ReplySink pendingSink_;
    std::optional<InFlight> inFlight_;
    quint64 lastId_ = 0;
};
