/*
 * Runs one connection attempt on its own thread: run opens the link, checks the meter's identity,
 * waits for the window's confirmation, then polls until it is stopped or the link ends, closing
 * through disconnectSequence. Each poll cycle either sends the handed-over command or reads the
 * displays, feeding HandOver and timing itself into the allowance. The window sets stop_, fast_
 * and confirmed_ and wakes pauses through wakeMutex_ and wake_. With reconnection armed, a state
 * change the link asks for marks the link lost, and reconnect reopens it until the same meter
 * answers.
 */
#include "acquisition/UpdateThread.h"

#include "common/StatusText.h"
#include "link/Commands.h"
#include "link/LinkSession.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

// The index is shared by every instance, so a new connection writes into the slot after the last
// one written.
int UpdateThread::cycleIndex_ = 0;

UpdateThread::UpdateThread(const ConnectionSettings &config, std::shared_ptr<HandOver> handOver, QObject *parent)
    : QThread(parent), config_(config), handOver_(std::move(handOver))
{
    setObjectName(QStringLiteral("Updater"));
    // This runs before start, so the new connection never sees the previous one's replies or
    // command.
    handOver_->startConnection();
    handOver_->setConnectionState(Connecting);
}

UpdateThread::~UpdateThread()
{
    // A fast stop skips the half-second pauses of disconnectSequence; wait then blocks until run
    // has returned.
    requestFastStop();
    wait();
}

void UpdateThread::confirmConnected()
{
    // Only a Connecting state moves on, so a disconnect requested meanwhile is not overwritten.
    handOver_->changeConnectionState(Connecting, Connected);
    confirmed_ = true;
    wakeAll();
}

void UpdateThread::requestDisconnect()
{
    // Either live state moves to Disconnecting; any other state is left as it is.
    if (!handOver_->changeConnectionState(Connected, Disconnecting))
        handOver_->changeConnectionState(Connecting, Disconnecting);
    stop_ = true;
    wakeAll();
}

void UpdateThread::requestFastStop()
{
    fast_ = true;
    stop_ = true;
    wakeAll();
}

void UpdateThread::wakeAll()
{
    // Waking under wakeMutex_ means a waiter that checked its flag under the same lock cannot miss
    // the wake.
    QMutexLocker lock(&wakeMutex_);
    wake_.wakeAll();
}

void UpdateThread::txLamp(bool bright)
{
    if (lamps_->set(LampLatch::Tx, bright))
        emit lampsChanged();
}

void UpdateThread::rxLamp(bool bright)
{
    if (lamps_->set(LampLatch::Rx, bright))
        emit lampsChanged();
}

void UpdateThread::status(const QString &text)
{
    if (reconnecting_)
        emit traceLine(text);
    else
        emit statusMessage(text);
}

void UpdateThread::setConnectionState(TConnectionState state)
{
    // While reconnection is armed, a state the link asks for only marks the link lost, and
    // reconnect then takes over.
    if (reconnectArmed_) {
        linkLost_ = true;
        return;
    }
    handOver_->setConnectionState(state);
    emit stateRequested(state);
}

void UpdateThread::pause(int ms)
{
    // A stop request cuts the pause short; the loop checks again after each wake, spurious ones
    // included.
    const QDeadlineTimer deadline(ms);
    QMutexLocker lock(&wakeMutex_);
    while (!stopRequested() && !deadline.hasExpired())
        wake_.wait(&wakeMutex_, deadline);
}

void UpdateThread::pauseUnlessFast(int ms)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker lock(&wakeMutex_);
    // Only a fast stop cuts this pause short, so an ordinary disconnect keeps its pauses.
    while (!fast_ && !deadline.hasExpired())
        wake_.wait(&wakeMutex_, deadline);
}

void UpdateThread::waitForConfirmation()
{
    QMutexLocker lock(&wakeMutex_);
    // There is no deadline here: only confirmConnected or a stop ends the wait.
    while (!confirmed_ && !stopRequested())
        wake_.wait(&wakeMutex_);
}

void UpdateThread::run()
{
    LinkSession link(config_, *this);
    QString failure;
    switch (link.open(&failure)) {
    case LinkSession::OpenResult::Failed:
        return;
    case LinkSession::OpenResult::FailedDisconnect:
        // This failure still goes through the closing sequence, announced as Disconnecting, with
        // the failure text as its message.
        disconnectSequence(link, failure, true);
        return;
    case LinkSession::OpenResult::Open:
        break;
    }
    if (stopRequested()) {
        disconnectSequence(link, {}, false);
        return;
    }

    const QString idn = link.identify();
    emit idnReceived(idn);
    if (handOver_->connectionState() == Disconnected)
        return; // the serial device went away; already reported
    if (stopRequested()) {
        disconnectSequence(link, {}, false);
        return;
    }
    // Any other device is turned away with the link's rejection text.
    if (!idn.contains(Commands::MeterIdentity)) {
        disconnectSequence(link, link.rejectedText(idn), true);
        return;
    }

    emit identified(link.connectedText(idn));
    waitForConfirmation();
    pollLoop(link, idn);
    // A link that went away on its own is closed without the pauses and without linkClosed.
    if (handOver_->connectionState() == Disconnected) {
        link.close();
        return;
    }
    // The reason a lost link was given up takes precedence, then any reason the link itself gave.
    disconnectSequence(link, endMessage_.value_or(link.disconnectRequest().value_or(QString())), false);
}

void UpdateThread::disconnectSequence(LinkSession &link, const QString &message, bool announce)
{
    if (announce)
        setConnectionState(Disconnecting);
    pauseUnlessFast(500);
    link.close();
    pauseUnlessFast(500);
    handOver_->setConnectionState(Disconnected);
    emit linkClosed(message);
}

void UpdateThread::pollLoop(LinkSession &link, const QString &idn)
{
    handOver_->startPolling();
    // Starting every slot at the default time gives an allowance of 201 ms until real cycle times
    // replace them.
    cycleTimes_.fill(DefaultCycleMs);
    if (handOver_->connectionState() != Connected)
        return;
    // Lost links are retried only from here on; failures before polling close the connection.
    reconnectArmed_ = config_.reconnect;
    lastAnswer_.start();

    QElapsedTimer cycle;
    cycle.start();
    for (;;) {
        if (stopRequested()) {
            if (handOver_->connectionState() == Connected)
                emit statusDirect(QStringLiteral("Updater terminated"));
            return;
        }
        // A waiting command takes the whole cycle in place of readings, and no minimum pause
        // follows it.
        if (const std::optional<HandedCommand> command = handOver_->command()) {
            commandCycle(link, *command);
            cycle.restart();
        } else {
            readingCycle(link);
            // The display takes at most one reading per shortest interval: asking more often
            // only burns processor time on both sides.
            if (const qint64 rest = MinCycleMs - cycle.elapsed(); rest > 0)
                pause(int(rest));
        }

        // A reading cycle of 20 ms is padded by the pause to about 50 ms, so about 50 is recorded.
        cycleTimes_[cycleIndex_] = int(cycle.elapsed());
        cycleIndex_ = (cycleIndex_ + 1) % CycleCount;
        handOver_->setLoopTime(cycleAllowance(cycleTimes_));
        // Silence beyond the limit counts as a lost link even while the transport still looks
        // open.
        if (reconnectArmed_ && !linkLost_ && lastAnswer_.elapsed() > Reconnection::SilenceLimitMs) {
            emit traceLine(QStringLiteral("The meter has not answered for %1 ms").arg(lastAnswer_.elapsed()));
            linkLost_ = true;
        }
        // A failed reconnect means the connection ends, and run then closes it.
        if (linkLost_ && !reconnect(link, idn))
            return;
        cycle.restart();
        // endConnection or a disconnect request moves the state off Connected, which ends the
        // loop.
        if (handOver_->connectionState() != Connected)
            return;
    }
}

bool UpdateThread::polling() const
{
    return handOver_->connectionState() == Connected && !linkLost_;
}

void UpdateThread::heard(const QString &reply)
{
    if (!reply.isEmpty())
        lastAnswer_.restart();
}

bool UpdateThread::reconnect(LinkSession &link, const QString &idn)
{
    QElapsedTimer lost;
    lost.start();
    reconnecting_ = true;
    if (const std::optional<QString> given = link.disconnectRequest(); given && !given->isEmpty())
        emit traceLine(*given);
    link.close();
    emit linkLost();
    for (qint64 attempt = 1;; ++attempt) {
        if (stopRequested()) {
            reconnecting_ = false;
            return false;
        }
        emit statusMessage(Reconnection::reconnectingText(lost.elapsed() / 1000));
        QString failure;
        if (link.reopen(&failure) == LinkSession::OpenResult::Open) {
            const QString answer = link.identify();
            // continue goes back to the stop check, which ends the attempts.
            if (stopRequested())
                continue;
            // When the same meter answers, polling resumes with fresh new flags and a restarted
            // silence timer.
            if (Reconnection::sameMeter(idn, answer)) {
                reconnecting_ = false;
                linkLost_ = false;
                lastAnswer_.restart();
                handOver_->startPolling();
                emit linkRegained(Reconnection::regainedText(lost.elapsed() / 1000, link.connectedText(answer)));
                return true;
            }
            // A different device answering ends the connection; an empty answer counts as no
            // answer, and the attempts go on.
            if (!trimControl(answer).isEmpty()) {
                endConnection(Reconnection::otherDeviceText(answer));
                return false;
            }
            link.close();
        } else if (!failure.isEmpty()) {
            emit traceLine(failure);
        }
        // The limit is checked only after each failed attempt, so the last attempt may run past
        // it.
        if (reconnectLimitMs_ != Reconnection::Unlimited && lost.elapsed() >= reconnectLimitMs_) {
            endConnection(Reconnection::notRegainedText(lost.elapsed() / 1000));
            return false;
        }
        // Attempt n waits until n retry periods have passed since the loss, so a slow attempt
        // shortens the next pause instead of shifting the schedule.
        if (const qint64 rest = attempt * Reconnection::RetryMs - lost.elapsed(); rest > 0)
            pause(int(rest));
    }
}

// The lost link is given up: the connection closes as when a transport gives it up.
void UpdateThread::endConnection(const QString &message)
{
    reconnecting_ = false;
    // Disarming first lets the following setConnectionState reach HandOver and the window instead
    // of marking the link lost.
    reconnectArmed_ = false;
    endMessage_ = message;
    setConnectionState(Disconnecting);
}

void UpdateThread::commandCycle(LinkSession &link, const HandedCommand &command)
{
    // Commands that are not queries are sent with OperationComplete appended.
    const QString line = Commands::isQuery(command.text) ? command.text : command.text + Commands::OperationComplete;
    QString result;
    bool cut = false;
    if (line == Commands::Log) {
        bool ok = false;
        const int count = link.Query(Commands::LogCount).toInt(&ok);
        // An unreadable count counts as 0, which answers the log with "--" without asking the
        // meter for it.
        const int logCount = ok ? count : 0;
        handOver_->postLogCount(logCount);
        result = logCount > 0 ? link.Query(Commands::Log, command.replySink) : QStringLiteral("--");
        cut = logCount > 0 && link.lastReplyCut();
        // The sink has taken the reply as it came; the copy is dropped here, not in the window.
        if (logCount > 0 && command.replySink && !result.isEmpty())
            result = QString::number(result.size());
    } else {
        result = link.Query(line);
    }
    // Any non-empty answer, "--" included, restarts the silence timer.
    heard(result);
    // Posting also clears the reading flags, so readings taken before the command are not shown.
    handOver_->postResult(command.id, result, cut);
}

void UpdateThread::readingCycle(LinkSession &link)
{
    const QString main = link.Query(Commands::Read);
    heard(main);
    handOver_->postMainReply(main);

    // While logging, a second display that answered "RANGE" is not asked again.
    const bool secondOff = handOver_->loggingRunning && handOver_->secondReply().trimmed() == QLatin1String("RANGE");
    // polling is checked again after each query, because a failed query may have marked the link
    // lost.
    if (polling() && !secondOff) {
        const QString second = link.Query(Commands::Read2);
        heard(second);
        handOver_->postSecondReply(second);
    }

    // The mode is not read while logging.
    if (polling() && !handOver_->loggingRunning) {
        const QString mode = link.Query(handOver_->secondaryMode ? Commands::Mode2 : Commands::Mode);
        heard(mode);
        handOver_->postModeReply(mode);
    }
}
