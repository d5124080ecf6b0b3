/*
 * Paces the display timer and runs a queue of one command for the window, reading everything it
 * needs from a HandOver. Each tick checks how late it is against the previous interval and
 * publishes the read-rate and limiting-factor figures every tenth tick. It then either follows the
 * command in flight, or hands over the waiting command and takes the poll loop's replies. A queued
 * command waits in pending_; handing it over moves it into inFlight_ with a fresh id, and it
 * leaves when its result comes, its time limit passes or it is abandoned.
 */
#include "acquisition/DisplayCycle.h"

#include "common/TimeSpan.h"
#include "link/Commands.h"

#include <QElapsedTimer>
#include <utility>

namespace {

const QString ComputerLimit = QStringLiteral("PC");
const QString MeterLimit = QStringLiteral("HW");
const QString LogEmpty = QStringLiteral("Log file is empty");

} // namespace

DisplayCycle::DisplayCycle(Clock clock) : clock_(std::move(clock)) {}

DisplayCycle::Clock DisplayCycle::steadyClock()
{
    QElapsedTimer timer;
    timer.start();
    // The lambda keeps its own copy of the started timer, so each call gives the milliseconds
    // since steadyClock was called.
    return [timer] { return timer.elapsed(); };
}

bool DisplayCycle::queueCommand(const QString &command, const ReplySink &sink)
{
    // Only a waiting command blocks a new one; a command may be queued while another is in flight,
    // and it is handed over only after that one ends.
    if (!pending_.isEmpty())
        return false;
    pending_ = command;
    pendingSink_ = sink;
    return true;
}

void DisplayCycle::abandonCommand(const QString &command)
{
    if (pending_ == command) {
        pending_.clear();
        pendingSink_ = {};
    }
    // Only the waiting stops here; takeResult is asked only for the in-flight id, so this result
    // is never taken and the next handCommand discards it.
    if (inFlight_ && inFlight_->command == command)
        inFlight_.reset();
}

void DisplayCycle::reset()
{
    pending_.clear();
    pendingSink_ = {};
    inFlight_.reset();
    lastTick_.reset();
    // tickCounter_, limitFactor_ and lastId_ carry over, so command ids keep rising across
    // connections.
    intervalMs_ = FirstIntervalMs;
}

TickResult DisplayCycle::tick(bool connected, HandOver &handOver)
{
    TickResult result;
    if (!connected)
        return result;
    result.active = true;

    const qint64 now = clock_();
    // previous is empty on the first tick after construction or reset, which skips the lateness
    // check.
    const std::optional<qint64> previous = std::exchange(lastTick_, now);
    int interval = handOver.loopTime();

    // The counter runs 0 to 9, so the figures come out every tenth tick, and the limit factor
    // gathered over those ticks is handed out and cleared.
    if (tickCounter_ == 9) {
        tickCounter_ = 0;
        result.readRateText = readRateText(interval);
        result.limitFactorText = std::exchange(limitFactor_, QString());
    } else {
        ++tickCounter_;
    }

    // A tick half an interval late: the window fell behind, this computer is the limit.
    if (previous && now - *previous > intervalMs_ + intervalMs_ / 2) {
        // With intervalMs_ at 200, a gap over 300 ms counts as late, and the next interval grows
        // by 10 ms.
        limitFactor_ = ComputerLimit;
        result.trace << QStringLiteral("Timer queue not cleared in time: %1ms").arg(now - *previous);
        interval += 10;
        result.redrawBargraph = true;
    }

    // A command queued while logging is dropped, not kept for later.
    if (!pending_.isEmpty() && handOver.loggingRunning) {
        result.beep = true; // commands are refused while logging
        pending_.clear();
        pendingSink_ = {};
    }
    if (inFlight_) {
        // No reading is shown while a command is in flight, nor in the tick that ends it.
        followCommand(handOver, now, result);
        result.releaseUnitLocks = true;
        // Replies are not taken in this tick; postResult clears their new flags once the command's
        // result is posted.
        intervalMs_ = result.nextIntervalMs = interval;
        return result;
    }
    // A command handed over here is followed from the next tick; this tick still takes the
    // replies.
    if (!pending_.isEmpty())
        handOverCommand(handOver, now);

    result.replies = handOver.takeReplies();
    // With no fresh reading, the timer slows by 10 ms and the meter is named the limit, unless
    // this computer was already named within the current ten ticks.
    if (!result.newMainReply()) {
        interval += 10;
        if (limitFactor_ != ComputerLimit)
            limitFactor_ = MeterLimit;
    }
    intervalMs_ = result.nextIntervalMs = interval;
    return result;
}

void DisplayCycle::handOverCommand(HandOver &handOver, qint64 now)
{
    // since starts at the hand-over; the sink moves with the command, and pendingSink_ is left
    // empty.
    inFlight_ = InFlight{++lastId_, std::exchange(pending_, QString()), now, std::exchange(pendingSink_, {}), nullptr, 0};
    LineSink feed;
    if (inFlight_->sink.feed) {
        // The counter is shared with the wrapper that the link thread calls, so followCommand sees
        // bytes arriving without taking a lock.
        auto received = std::make_shared<std::atomic<qint64>>(0);
        inFlight_->received = received;
        feed = [received, sink = inFlight_->sink.feed](QByteArrayView bytes) {
            *received += bytes.size();
            return sink(bytes);
        };
    }
    handOver.handCommand(inFlight_->id, inFlight_->command, feed);
}

void DisplayCycle::followCommand(HandOver &handOver, qint64 now, TickResult &result)
{
    const bool log = inFlight_->command == Commands::Log;
    const int meterLogCount = handOver.meterLogCount();
    if (inFlight_->received) {
        // A reply that keeps arriving keeps its command alive.
        if (const qint64 received = *inFlight_->received; received != inFlight_->receivedSeen) {
            // since follows the last change in the byte count, so a streaming log reply times out
            // only after its limit passes with no new bytes.
            inFlight_->receivedSeen = received;
            inFlight_->since = now;
        }
    }
    if (const std::optional<CommandReply> reply = handOver.takeResult(inFlight_->id)) {
        result.answer = CommandAnswer{inFlight_->command, reply->text, reply->cut};
        // The wait is over, and so is its message.
        result.status = log && meterLogCount < 1 ? LogEmpty : QString();
        inFlight_.reset();
    } else if (now - inFlight_->since > (log ? logCommandTimeLimitMs : commandTimeLimitMs)) {
        // The meter never confirmed the command: give up on it so the panel comes back to life.
        result.status = QStringLiteral("No answer from the meter to ") + inFlight_->command + QStringLiteral(" - readings resume");
        inFlight_.reset();
    } else if (log) {
        // When records is empty, only the progress text is shown.
        const std::function<qint64()> &records = inFlight_->sink.records;
        result.status = meterLogCount < 1 ? LogEmpty
                                          : QStringLiteral("Retrieving data... please wait  ") + downloadProgressText(tickCounter_)
                + (records ? downloadCountText(records(), meterLogCount) : QString());
    } else {
        result.status = QStringLiteral("Processing command... please wait");
    }
}
