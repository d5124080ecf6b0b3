#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <functional>

struct TraceEntry {
    qint64 ms;    // since the simulator started
    QString line; // as received, without its line end
};

// The command lines the meter received, in order; readable from any thread. Memory keeps the
// latest Window lines, so a simulator polled flat out for hours stays small; the trace file, when
// one is open, gets every line.
class SimTrace {
public:
    static constexpr qsizetype Window = 10000;

    bool openFile(const QString &path);
    void add(qint64 ms, const QString &line);
    QList<TraceEntry> entries() const;
    QStringList lines() const;
    // Every line received since the start (or the last clear), including those the window let go.
    qint64 received() const;
    void clear();
    // Waits until the lines in the window pass the test; false at the deadline. The test sees the
    // window itself, not a copy, and runs under the trace's lock: keep it short.
    bool waitFor(const std::function<bool(const QStringList &)> &test, QDeadlineTimer deadline) const;

private:
    mutable QMutex mutex_;
    QList<qint64> times_;
    QStringList lines_;
    qint64 received_ = 0;
    QFile file_;
    mutable QWaitCondition added_;
};
