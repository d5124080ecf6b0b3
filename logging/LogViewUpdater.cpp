/*
 * Gathers appended rows into batches: the first append starts the single-shot 40 ms timer and
 * later appends add nothing while it runs, so one sync() covers them all. A replaced log or new
 * headers stop the timer and sync at once.
 */
#include "logging/LogViewUpdater.h"

#include "logging/LogBook.h"
#include "logging/LogTableModel.h"

LogViewUpdater::LogViewUpdater(const LogBook &book, LogTableModel &model, QObject *parent) : QObject(parent), model_(model)
{
    timer_.setSingleShot(true);
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LogViewUpdater::flush);
    connect(&book, &LogBook::rowsAppended, this, &LogViewUpdater::rowsAppended);
    connect(&book, &LogBook::logReplaced, this, &LogViewUpdater::updateNow);
    connect(&book, &LogBook::headersChanged, this, &LogViewUpdater::updateNow);
}

void LogViewUpdater::rowsAppended()
{
    if (!timer_.isActive())
        timer_.start();
}

void LogViewUpdater::updateNow()
{
    // Stopping first keeps a pending batch from firing a second sync right after this one.
    timer_.stop();
    flush();
}

void LogViewUpdater::flush()
{
    model_.sync();
    emit updated();
}
