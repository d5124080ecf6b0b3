/*
 * Keeps the command lines received, under one mutex. add appends each line and its time to a
 * sliding window, counts it in the all-time total, writes it to the trace file if one is open, and
 * wakes every waiter. Readers copy the window out; waitFor sleeps on the condition until its test
 * passes.
 */
#include "sim/SimTrace.h"

bool SimTrace::openFile(const QString &path)
{
    QMutexLocker lock(&mutex_);
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void SimTrace::add(qint64 ms, const QString &line)
{
    QMutexLocker lock(&mutex_);
    // The oldest line and its time go together, so the two lists stay index-aligned: with Window
    // at 10000, the 10001st line evicts the first.
    if (lines_.size() == Window) {
        times_.removeFirst();
        lines_.removeFirst();
    }
    times_.append(ms);
    lines_.append(line);
    ++received_;
    if (file_.isOpen()) {
        file_.write(QByteArray::number(ms) + ' ' + line.toLatin1() + '\n');
        file_.flush();
    }
    added_.wakeAll();
}

QList<TraceEntry> SimTrace::entries() const
{
    QMutexLocker lock(&mutex_);
    QList<TraceEntry> out;
    out.reserve(lines_.size());
    for (qsizetype i = 0; i < lines_.size(); ++i)
        out.append({times_[i], lines_[i]});
    return out;
}

QStringList SimTrace::lines() const
{
    QMutexLocker lock(&mutex_);
    return lines_;
}

qint64 SimTrace::received() const
{
    QMutexLocker lock(&mutex_);
    return received_;
}

bool SimTrace::waitFor(const std::function<bool(const QStringList &)> &test, QDeadlineTimer deadline) const
{
    QMutexLocker lock(&mutex_);
    while (!test(lines_))
        if (!added_.wait(&mutex_, deadline))
            return test(lines_);
    return true;
}

void SimTrace::clear()
{
    QMutexLocker lock(&mutex_);
    times_.clear();
    lines_.clear();
    received_ = 0;
}
