#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <ctime>

// The longest time the calling thread's event loop went without turning: a precise timer beats
// every periodMs, and a stall is how much later than that a beat came. On a machine that other
// work keeps busy, a stall also holds time the thread was waiting for a core; the most processor
// time the thread itself used between two beats tells its own share (on a virtual machine, time the
// host held the core back may still be counted as the thread's).
class StallProbe {
public:
    explicit StallProbe(int periodMs = 5) : periodNs_(qint64(periodMs) * 1'000'000)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(periodMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
    }

    void start()
    {
        longestNs_ = longestBusyNs_ = 0;
        clock_.start();
        lastNs_ = 0;
        lastBusyNs_ = threadCpuNs();
        timer_.start();
    }
    // Counts the time since the last beat as well.
    void stop()
    {
        beat();
        timer_.stop();
    }
    double longestMs() const { return double(longestNs_) / 1e6; }
    double longestBusyMs() const { return double(longestBusyNs_) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    void beat()
    {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 busy = threadCpuNs();
        longestNs_ = std::max(longestNs_, now - lastNs_ - periodNs_);
        longestBusyNs_ = std::max(longestBusyNs_, busy - lastBusyNs_);
        lastNs_ = now;
        lastBusyNs_ = busy;
    }

    const qint64 periodNs_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    qint64 lastBusyNs_ = 0;
    qint64 longestBusyNs_ = 0;
};
