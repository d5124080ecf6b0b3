#include "acquisition/UpdateThread.h"

#include "link/Commands.h"
#include "link/LinkSession.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

int UpdateThread::cycleIndex_ = 0;

UpdateThread::UpdateThread(const ConnectionSettings &config, std::shared_ptr<HandOver> handOver, QObject *parent)
    : QThread(parent), config_(config), handOver_(std::move(handOver))
{
    setObjectName(QStringLiteral("Updater"));
    QMutexLocker lock(&handOver_->mutex);
    handOver_->replies = PollReplies{};
}

UpdateThread::~UpdateThread()
{
    requestFastStop();
    wait();
}

void UpdateThread::confirmConnected()
{
    confirmed_ = true;
    QMutexLocker lock(&wakeMutex_);
    wake_.wakeAll();
}

void UpdateThread::requestDisconnect()
{
    stop_ = true;
    QMutexLocker lock(&wakeMutex_);
    wake_.wakeAll();
}

void UpdateThread::requestFastStop()
{
    fast_ = true;
    requestDisconnect();
}

void UpdateThread::txLamp(bool bright)
{
    tx_ = bright;
    if (!lampsPending_.exchange(true))
        emit lampsChanged();
}

void UpdateThread::rxLamp(bool bright)
{
    rx_ = bright;
    if (!lampsPending_.exchange(true))
        emit lampsChanged();
}

void UpdateThread::setConnectionState(int state)
{
    handOver_->connectionState = state;
    emit stateRequested(state);
}

void UpdateThread::pause(int ms)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker lock(&wakeMutex_);
    while (!stopRequested() && !deadline.hasExpired())
        wake_.wait(&wakeMutex_, deadline);
}

void UpdateThread::pauseUnlessFast(int ms)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker lock(&wakeMutex_);
    while (!fast_ && !deadline.hasExpired())
        wake_.wait(&wakeMutex_, deadline);
}

void UpdateThread::waitForConfirmation()
{
    QMutexLocker lock(&wakeMutex_);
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
    if (handOver_->connectionState == Disconnected)
        return; // the serial device went away; already reported
    if (stopRequested()) {
        disconnectSequence(link, {}, false);
        return;
    }
    if (!idn.contains(Commands::MeterIdentity)) {
        disconnectSequence(link, link.rejectedText(idn), true);
        return;
    }

    emit identified(link.connectedText(idn));
    waitForConfirmation();
    pollLoop(link);
    if (handOver_->connectionState == Disconnected) {
        link.close();
        return;
    }
    disconnectSequence(link, link.disconnectRequest().value_or(QString()), false);
}

void UpdateThread::disconnectSequence(LinkSession &link, const QString &message, bool announce)
{
    if (announce)
        setConnectionState(Disconnecting);
    pauseUnlessFast(500);
    emit panelResetRequested();
    link.close();
    pauseUnlessFast(500);
    handOver_->connectionState = Disconnected;
    emit linkClosed(message);
}

void UpdateThread::pollLoop(LinkSession &link)
{
    {
        QMutexLocker lock(&handOver_->mutex);
        handOver_->replies.mainReplyNew = false;
        handOver_->replies.secondReplyNew = false;
    }
    cycleTimes_.fill(DefaultCycleMs);
    QElapsedTimer cycle;
    cycle.start();
    if (handOver_->connectionState != Connected)
        return;

    for (;;) {
        if (stopRequested()) {
            if (handOver_->connectionState == Connected)
                emit statusDirect(QStringLiteral("Updater terminated"));
            return;
        }
        QString command;
        {
            QMutexLocker lock(&handOver_->mutex);
            command = handOver_->replies.commandSlot;
        }
        if (!command.isEmpty()) {
            commandCycle(link, command);
            cycle.restart();
        } else {
            readingCycle(link);
        }

        cycleTimes_[cycleIndex_] = int(cycle.elapsed());
        cycleIndex_ = (cycleIndex_ + 1) % CycleCount;
        {
            QMutexLocker lock(&handOver_->mutex);
            handOver_->replies.loopTime = cycleAllowance(cycleTimes_);
        }
        cycle.restart();
        if (handOver_->connectionState != Connected)
            return;
    }
}

void UpdateThread::commandCycle(LinkSession &link, QString command)
{
    if (!Commands::isQuery(command))
        command += Commands::OperationComplete;
    QString result;
    if (command == Commands::Log) {
        const QString countText = link.Query(Commands::LogCount);
        bool ok = false;
        const int count = countText.toInt(&ok);
        const int logCount = ok ? count : 0;
        {
            QMutexLocker lock(&handOver_->mutex);
            handOver_->replies.meterLogCountText = countText;
            handOver_->replies.meterLogCount = logCount;
        }
        std::function<void(QByteArrayView)> sink;
        {
            QMutexLocker lock(&handOver_->mutex);
            sink = handOver_->replies.commandReplySink;
        }
        result = logCount > 0 ? link.Query(Commands::Log) : QStringLiteral("--");
        if (logCount > 0 && sink && !result.isEmpty()) {
            sink(result.toLatin1());
            result = QString::number(result.size());
        }
    } else {
        result = link.Query(command);
    }
    QMutexLocker lock(&handOver_->mutex);
    PollReplies &r = handOver_->replies;
    r.commandResult = result;
    r.commandResultNew = !result.isEmpty();
    r.commandSlot.clear();
    r.mainReplyNew = false;
    r.secondReplyNew = false;
}

void UpdateThread::readingCycle(LinkSession &link)
{
    const QString main = link.Query(Commands::Read);
    {
        QMutexLocker lock(&handOver_->mutex);
        handOver_->replies.mainReply = main;
        handOver_->replies.mainReplyNew = !main.isEmpty();
    }

    const bool logging = handOver_->loggingRunning;
    QString lastSecond;
    {
        QMutexLocker lock(&handOver_->mutex);
        lastSecond = handOver_->replies.secondReply.trimmed();
    }
    if (!(logging && lastSecond == QLatin1String("RANGE")) && handOver_->connectionState == Connected) {
        const QString second = link.Query(Commands::Read2);
        QMutexLocker lock(&handOver_->mutex);
        handOver_->replies.secondReply = second;
        handOver_->replies.secondReplyNew = !second.isEmpty();
    }

    if (handOver_->connectionState == Connected && !handOver_->loggingRunning) {
        const QString mode = link.Query(handOver_->secondaryMode ? Commands::Mode2 : Commands::Mode);
        QMutexLocker lock(&handOver_->mutex);
        PollReplies &r = handOver_->replies;
        r.modeReply = mode;
        if (mode != r.previousModeReply) {
            r.modeChanged = true;
            r.previousModeReply = mode;
        }
    }
}
