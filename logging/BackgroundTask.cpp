/*
 * Runs the work on a QThread and returns through a queued finished signal. complete() therefore
 * runs the outcome on the owner's thread, and only then frees the task for another start.
 */
#include "logging/BackgroundTask.h"

#include <QThread>

BackgroundTask::BackgroundTask(QObject *parent) : QObject(parent), progress_(std::make_shared<TaskProgress>()) {}

BackgroundTask::~BackgroundTask()
{
    if (!thread_)
        return;
    cancel();
    thread_->wait();
}

void BackgroundTask::cancel()
{
    progress_->cancelled = true;
}

bool BackgroundTask::start(Work work, qint64 total)
{
    if (thread_)
        return false;
    // A fresh progress for each run keeps counts and cancel from carrying over. The thread holds
    // its own shared pointer to it.
    progress_ = std::make_shared<TaskProgress>();
    progress_->total = total;
    // The outcome is written by the work's thread before it finishes and read here after it has.
    thread_.reset(QThread::create([this, work = std::move(work), progress = progress_] { outcome_ = work(*progress); }));
    thread_->setObjectName(QStringLiteral("Log file"));
    connect(thread_.get(), &QThread::finished, this, &BackgroundTask::complete, Qt::QueuedConnection);
    thread_->start();
    return true;
}

void BackgroundTask::complete()
{
    thread_->wait();
    thread_.reset();
    const Outcome outcome = std::exchange(outcome_, {});
    if (outcome)
        outcome();
    emit finished();
}
