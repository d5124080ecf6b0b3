/*
 * Runs a SimWorker in a private thread and drives it with blocking queued calls, so each control
 * method returns only after the worker has acted. start opens the trace file first, then starts
 * the thread and the worker's channels. stop has the worker close them, ends the thread (which
 * deletes the worker) and clears the pointer.
 */
#include "sim/Simulator.h"

#include "sim/SimWorker.h"

#include <QThread>

Simulator::Simulator(Options options) : options_(std::move(options))
{
    protocol_.setSettings(options_.meter);
}

Simulator::~Simulator()
{
    stop();
}

bool Simulator::start(QString *error)
{
    // A second start while running does nothing and reports success.
    if (worker_)
        return true;
    if (!options_.traceFile.isEmpty() && !trace_.openFile(options_.traceFile)) {
        if (error)
            *error = QStringLiteral("cannot write the trace file ") + options_.traceFile;
        return false;
    }
    worker_ = new SimWorker(options_, protocol_, trace_);
    worker_->moveToThread(&thread_);
    // The worker is deleted in its own thread when the thread finishes, so stop only needs to
    // forget the pointer.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("k472-sim"));
    thread_.start();
    bool ok = false;
    QString message;
    QMetaObject::invokeMethod(
        worker_, [&] { ok = worker_->startAll(&message); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        if (error)
            *error = message;
        // A failed start is torn down at once, which leaves the simulator ready to be started
        // again.
        stop();
    }
    return ok;
}

void Simulator::stop()
{
    if (!worker_)
        return;
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->stopAll(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    worker_ = nullptr;
}

quint16 Simulator::tcpPort() const
{
    return worker_ ? worker_->tcpPort : 0;
}

QString Simulator::ptyPath() const
{
    return worker_ ? worker_->ptyPath : QString();
}

bool Simulator::waitForTrace(const std::function<bool(const QStringList &)> &test, QDeadlineTimer deadline) const
{
    return trace_.waitFor(test, deadline);
}

void Simulator::dropClient()
{
    if (worker_)
        QMetaObject::invokeMethod(
            worker_, [this] { worker_->dropClient(); }, Qt::BlockingQueuedConnection);
}

void Simulator::refuseConnections(bool refuse)
{
    if (worker_)
        QMetaObject::invokeMethod(
            worker_, [this, refuse] { worker_->refuseConnections(refuse); }, Qt::BlockingQueuedConnection);
}

void Simulator::vanishSerial()
{
    if (worker_)
        QMetaObject::invokeMethod(
            worker_, [this] { worker_->vanishSerial(); }, Qt::BlockingQueuedConnection);
}

bool Simulator::restoreSerial()
{
    bool ok = false;
    if (worker_)
        QMetaObject::invokeMethod(
            worker_, [this, &ok] { ok = worker_->restoreSerial(nullptr); }, Qt::BlockingQueuedConnection);
    // false when the simulator is not started or the pty cannot be reopened.
    return ok;
}

bool Simulator::serialPresent() const
{
    return worker_ && worker_->ptyPresent;
}
