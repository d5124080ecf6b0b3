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
    entries_.append({ms, line});
    if (file_.isOpen()) {
        file_.write(QByteArray::number(ms) + ' ' + line.toLatin1() + '\n');
        file_.flush();
    }
    added_.wakeAll();
}

QList<TraceEntry> SimTrace::entries() const
{
    QMutexLocker lock(&mutex_);
    return entries_;
}

namespace {
QStringList linesOf(const QList<TraceEntry> &entries)
{
    QStringList out;
    for (const TraceEntry &e : entries)
        out << e.line;
    return out;
}
}

QStringList SimTrace::lines() const
{
    QMutexLocker lock(&mutex_);
    return linesOf(entries_);
}

bool SimTrace::waitFor(const std::function<bool(const QStringList &)> &test, QDeadlineTimer deadline) const
{
    QMutexLocker lock(&mutex_);
    while (!test(linesOf(entries_)))
        if (!added_.wait(&mutex_, deadline))
            return test(linesOf(entries_));
    return true;
}

void SimTrace::clear()
{
    QMutexLocker lock(&mutex_);
    entries_.clear();
}
