#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

// A one-shot timer with nanosecond resolution (a Linux timerfd in the event loop), so the paced
// serial line keeps the wire's timing instead of whole milliseconds.
class PreciseTimer : public QObject {
    Q_OBJECT
public:
    explicit PreciseTimer(QObject *parent = nullptr);
    ~PreciseTimer() override;

    // Fires once at the given time of the monotonic clock, in nanoseconds.
    void startAt(qint64 monotonicNs);
    void stop();
    bool isActive() const { return active_; }

    static qint64 nowNs();

signals:
    void timeout();

private:
    int fd_ = -1;
    bool active_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};
