#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// The longest time the calling thread's event loop went without turning: a precise timer beats
// every periodMs, and a stall is how much later than that a beat came.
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
        longestNs_ = 0;
        clock_.start();
        lastNs_ = 0;
        timer_.start();
    }
    // Counts the time since the last beat as well.
    void stop()
    {
        beat();
        timer_.stop();
    }
    double longestMs() const { return double(longestNs_) / 1e6; }

private:
    void beat()
    {
        const qint64 now = clock_.nsecsElapsed();
        longestNs_ = std::max(longestNs_, now - lastNs_ - periodNs_);
        lastNs_ = now;
    }

    const qint64 periodNs_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};
