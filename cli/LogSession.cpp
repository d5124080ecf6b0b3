/*
 * Drives one k472-log session from the link thread's signals and a poll timer. start checks the
 * outputs and then starts the link thread. Once the meter is identified, tick takes each cycle's
 * replies, parses them, sends the setup commands one at a time, starts the run with the first
 * reading after setup, and hands appended rows to the output. For a download it sends the log
 * command instead and exports the answer. Every way out goes through end, which records the exit
 * status once, closes the run and asks the thread to stop.
 */
#include "cli/LogSession.h"

#include "acquisition/UpdateThread.h"
#include "cli/LogOutputs.h"
#include "cli/TerminalStatus.h"
#include "link/Commands.h"
#include "logging/LoggingTick.h"

#include <QDateTime>
#include <utility>

namespace {

// The window's first status of a connection attempt.
QString attemptText(const ConnectionSettings &c)
{
    if (c.ConnectionKind == Serial)
        return QStringLiteral("Attempting a connection on ") + c.strCOMPort;
    return QStringLiteral("Attempting connection to ") + c.strTCPHost + QLatin1Char(':') + QString::number(c.iTCPPort);
}

} // namespace

LogSession::LogSession(const LogOptions &options, TerminalStatus &status, QObject *parent)
    : QObject(parent),
      options_(options),
      status_(status),
      output_(makeLogOutputs(options, [&status](const QString &notice) { status.message(notice); })),
      setup_(options.functionCommand, options.rangeCommands)
{
    connect(&tick_, &QTimer::timeout, this, &LogSession::tick);
    limit_.setSingleShot(true);
    limit_.setTimerType(Qt::PreciseTimer);
    connect(&limit_, &QTimer::timeout, this, [this] { end(ExitStatus::Done); });
    if (!options_.download.isEmpty()) {
        connect(&book_, &LogBook::status, this, &LogSession::linkStatus);
        connect(&book_, &LogBook::exportFailed, this, [this](const QString &error) { end(ExitStatus::OutputFailed, error); });
        // The book's work ending counts only once the export has begun in followDownload; the end
        // of the download itself is handled there.
        connect(&book_, &LogBook::workEnded, this, [this] {
            if (exporting_)
                end(ExitStatus::Done);
        });
    }
}

LogSession::~LogSession()
{
    delete thread_; // closes the link at once
}

void LogSession::start()
{
    // An output that could not be set up, such as an endpoint that cannot listen, ends the session
    // before any thread exists, so end queues finished.
    if (output_ && !output_->error().isEmpty()) {
        end(ExitStatus::OutputFailed, output_->error());
        return;
    }
    thread_ = new UpdateThread(options_.connection, handOver_);
    thread_->setReconnectLimit(options_.reconnectLimitMs);
    connect(thread_, &UpdateThread::statusMessage, this, &LogSession::linkStatus);
    connect(thread_, &UpdateThread::idnReceived, this, [this](const QString &idn) { idn_ = idn; });
    connect(thread_, &UpdateThread::identified, this, &LogSession::linkIdentified);
    connect(thread_, &UpdateThread::stateRequested, this, &LogSession::linkEnding);
    connect(thread_, &UpdateThread::linkClosed, this, [this](const QString &message) { closeMessage_ = message; });
    connect(thread_, &UpdateThread::linkLost, this, [this] {
        // While reconnecting_ is set, showProgress stays quiet so that the link's own status stays
        // on the line.
        reconnecting_ = true;
        if (output_)
            output_->linkChanged(false);
    });
    connect(thread_, &UpdateThread::linkRegained, this, [this](const QString &text) {
        reconnecting_ = false;
        if (output_)
            output_->linkChanged(true);
        book_.linkRegained();
        linkStatus(text);
    });
    connect(thread_, &QThread::finished, this, &LogSession::linkFinished);
    linkStatus(attemptText(options_.connection));
    thread_->start();
}

void LogSession::stop()
{
    end(ExitStatus::Done);
}

void LogSession::linkStatus(const QString &text)
{
    // Once the session ends, the link closes because it was asked to: what that brings is no news.
    if (exitStatus_)
        return;
    // An empty text still goes to the status line, but it does not replace the reason kept for a
    // failed attempt.
    if (!text.isEmpty())
        lastStatus_ = text;
    status_.show(text);
}

void LogSession::linkIdentified(const QString &text)
{
    if (exitStatus_)
        return;
    identified_ = true;
    book_.setIdentification(idn_);
    linkStatus(text);
    thread_->confirmConnected();
    // Polling starts only after identification; idn_ was filled by idnReceived and later becomes
    // the identification passed to the output's begin.
    tick_.start(DisplayCycle::FirstIntervalMs);
    if (!options_.download.isEmpty()) {
        const std::optional<ReplySink> sink = book_.startDownload();
        // If the log command cannot be queued, the download is dropped at once instead of being
        // waited for.
        if (sink && !cycle_.queueCommand(Commands::Log, *sink))
            book_.endDownload();
    } else {
        // output_ is non-null here, because makeLogOutputs returns null only for a download.
        output_->linkChanged(true);
    }
}

// The link closes on its own (the device gone, the link given up): the run and its output end now.
void LogSession::linkEnding(int state)
{
    if (state != Disconnecting && state != Disconnected)
        return;
    if (output_)
        output_->linkChanged(false);
    tick_.stop();
    // The run's rows are written and the output finished before the thread ends; the exit status
    // is chosen later in linkFinished, unless endRun marks an output failure.
    endRun();
}

void LogSession::linkFinished()
{
    // thread_ is cleared so that end, called just below, queues finished instead of stopping a
    // thread.
    thread_->deleteLater();
    thread_ = nullptr;
    if (!exitStatus_) {
        // An unrequested close counts as a lost link after identification and as an unreachable
        // meter before it; the link's own reason is preferred over its last status.
        end(identified_ ? ExitStatus::LinkLost : ExitStatus::Unreachable, closeMessage_.isEmpty() ? lastStatus_ : closeMessage_);
        return;
    }
    emit finished(*exitStatus_);
}

void LogSession::tick()
{
    // Replies count as connected only once the meter is identified, so no reading is taken while
    // the connection is still being attempted.
    const bool connected = identified_ && handOver_->connectionState() == Connected;
    const TickResult result = cycle_.tick(connected, *handOver_);
    if (!result.active)
        return;
    tick_.setInterval(result.nextIntervalMs);
    if (result.status && !result.status->isEmpty())
        linkStatus(*result.status);
    if (result.releaseUnitLocks)
        display_.table.releaseUnitLocks();
    // Downloads are followed before the early return, since a download takes no readings.
    followDownload(result.answer);
    if (exitStatus_ || !options_.download.isEmpty())
        return;
    if (result.newMainReply())
        applyReplies(result.replies);
    if (!runStarted_ && !setUpMeter(result))
        return;
    // The run starts with the first reading after the meter has been set up and the second
    // display's command answered (or given up), with the units that reading locked.
    if (!runStarted_ && result.newMainReply() && setup_.state() == MeterSetup::State::Done && secondQueued_ && !cycle_.commandInFlight()
        && cycle_.pendingCommand().isEmpty())
        startRun();
    if (runStarted_)
        loggingStep(result.newMainReply());
}

void LogSession::applyReplies(const TakenReplies &replies)
{
    // The main display is parsed before the second, each into its own slot; a missing reply leaves
    // its slot untouched.
    for (const auto &[reply, slot] : {std::pair{replies.main, int(SlotMain)}, std::pair{replies.second, int(SlotSub)}}) {
        if (!reply)
            continue;
        if (const ParseOutcome outcome = ParseReading(display_, *reply, slot); !outcome.statusMessage.isEmpty())
            linkStatus(outcome.statusMessage);
    }
    // exchange clears the flag as it reads it, so one parse that asks for a resync makes exactly
    // one request.
    if (std::exchange(display_.resyncNeeded, false))
        handOver_->requestResync();
}

bool LogSession::setUpMeter(const TickResult &result)
{
    if (result.replies.mode)
        setup_.modeReply(*result.replies.mode);
    // Only an answer to the awaited command clears it; answers to other commands do not.
    if (setupAwaiting_ && result.answer && result.answer->command == *setupAwaiting_)
        setupAwaiting_.reset();
    if (cycle_.commandInFlight() || !cycle_.pendingCommand().isEmpty())
        return true;
    // The command was given up: the meter did not answer it, as the status says.
    if (setupAwaiting_) {
        end(ExitStatus::Unreachable, lastStatus_);
        return false;
    }
    // Each command waits for the answer to the one before it, so with two RANGEUP the second is
    // sent only after the first has been answered.
    if (const std::optional<QString> command = setup_.nextCommand()) {
        cycle_.queueCommand(*command);
        setupAwaiting_ = command;
        return true;
    }
    setup_.allAnswered();
    if (!secondQueued_) {
        // secondQueued_ is set even when there is no second command, because startRun waits for
        // it.
        secondQueued_ = true;
        if (!options_.secondCommand.isEmpty())
            cycle_.queueCommand(options_.secondCommand);
    }
    // MeterSetup's pollCycle is fed only on ticks that bring a new main reading.
    if (result.newMainReply())
        setup_.pollCycle();
    if (setup_.state() == MeterSetup::State::Refused) {
        end(ExitStatus::Unreachable, setup_.refusal());
        return false;
    }
    return true;
}

void LogSession::startRun()
{
    runStarted_ = true;
    // The units locked by the first reading become the log's unit headers for the whole run.
    book_.startRun(display_.table.lockedUnits[SlotMain], display_.table.lockedUnits[SlotSub]);
    handOver_->loggingRunning = true;
    if (!output_->begin(book_.store(), idn_)) {
        end(ExitStatus::OutputFailed, output_->error());
        return;
    }
    if (options_.durationMs)
        limit_.start(int(std::min<qint64>(*options_.durationMs, std::numeric_limits<int>::max())));
}

void LogSession::loggingStep(bool mainReplyTaken)
{
    if (!book_.running())
        return;
    // A reading due at the very end of the run's time is not taken: the run covers [0, duration).
    if (options_.durationMs && book_.runElapsedMs() >= *options_.durationMs) {
        end(ExitStatus::Done);
        return;
    }
    const bool connected = handOver_->connectionState() == Connected;
    if (book_.loggingTick({mainReplyTaken, connected, &display_.table, options_.intervalMs, {}}).appended) {
        if (!writeRows()) {
            end(ExitStatus::OutputFailed, output_->error());
            return;
        }
        // Progress is shown before ending so that the final count, for example 5 with --count 5,
        // reaches the status line.
        if (options_.count && book_.count() >= *options_.count) {
            showProgress();
            end(ExitStatus::Done);
            return;
        }
    }
    showProgress();
}

void LogSession::showProgress()
{
    if (!reconnecting_)
        status_.progress(runStatusText(
            {book_.count(), book_.runElapsedMs(), book_.readingsBehind(options_.intervalMs), qint64(book_.store().LastElapsed * 1000)}));
}

// The download ends with the answer to its "LOG?", or when that command was given up; the
// meter's log then is exported as the window exports it.
void LogSession::followDownload(const std::optional<CommandAnswer> &answer)
{
    if (book_.work() != LogBook::Work::Download)
        return;
    const bool answered = answer && answer->command == Commands::Log;
    // Still waiting: the LOG command is in flight or still queued.
    if (!answered && (cycle_.commandInFlight() || cycle_.pendingCommand() == Commands::Log))
        return;
    if (!answered) {
        book_.endDownload();
        end(ExitStatus::Unreachable, lastStatus_);
        return;
    }
    book_.finishDownload(handOver_->meterLogCount(), answer->cut);
    if (handOver_->meterLogCount() < 1) {
        end(ExitStatus::Done, QStringLiteral("Log file is empty"));
        return;
    }
    // exporting_ is set before exportCsv, so a workEnded emitted by the export ends the session.
    exporting_ = true;
    if (!book_.exportCsv(options_.download, NaturalColumnOrder)) {
        exporting_ = false;
        end(ExitStatus::Done, lastStatus_); // no record in the reply: nothing to write
    }
}

// Hands the rows not written yet to the output; those written leave memory.
bool LogSession::writeRows()
{
    if (!output_->append(book_.store(), QDateTime::currentMSecsSinceEpoch()))
        return false;
    // Rows are released only after a successful append; if the append fails, they stay in the
    // book.
    book_.releaseRowsBefore(book_.count());
    return true;
}

void LogSession::endRun()
{
    // After stopRun a second call does nothing, for example end arriving after linkEnding has
    // already closed the run.
    if (!book_.running())
        return;
    book_.stopRun();
    handOver_->loggingRunning = false;
    limit_.stop();
    // A failure the run ended with has been reported already.
    if (!writeRows() || !output_->finish()) {
        if (exitStatus_ != ExitStatus::OutputFailed)
            status_.message(output_->error());
        // An output failure overrides the status that end already set, for example Done becomes
        // OutputFailed.
        exitStatus_ = ExitStatus::OutputFailed;
    }
}

void LogSession::end(int exitStatus, const QString &message)
{
    // The first call wins: its status and message stand, and later calls return at once.
    if (exitStatus_)
        return;
    // The status is set first so that linkStatus and linkIdentified ignore what arrives while the
    // link closes.
    exitStatus_ = exitStatus;
    tick_.stop();
    limit_.stop();
    if (!message.isEmpty())
        status_.message(message);
    endRun();
    // A download or its export under way stops, the file as it was.
    book_.cancel();
    // With a thread, finished follows from linkFinished once the thread has stopped; without one,
    // finished is queued so that callers such as start return first.
    if (thread_)
        thread_->requestFastStop();
    else
        QMetaObject::invokeMethod(
            this, [this] { emit finished(*exitStatus_); }, Qt::QueuedConnection);
}
