#pragma once

#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QDeadlineTimer>
#include <QWaitCondition>
#include <functional>

struct TraceEntry {
    qint64 ms;    // since the simulator started
    QString line; // as received, without its line end
};

// Every command line the meter received, in order; readable from any thread.
class SimTrace {
public:
    bool openFile(const QString &path);
    void add(qint64 ms, const QString &line);
    QList<TraceEntry> entries() const;
    QStringList lines() const;
    void clear();
    // Waits until the lines received so far pass the test; false at the deadline.
    bool waitFor(const std::function<bool(const QStringList &)> &test, QDeadlineTimer deadline) const;

private:
    mutable QMutex mutex_;
    QList<TraceEntry> entries_;
    QFile file_;
    mutable QWaitCondition added_;
};
