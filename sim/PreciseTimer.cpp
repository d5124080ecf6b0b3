/*
 * Wraps a Linux timerfd on the monotonic clock in a QSocketNotifier, so the event loop wakes when
 * startAt's absolute deadline passes and timeout is emitted once.
 */
#include "sim/PreciseTimer.h"

#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

PreciseTimer::PreciseTimer(QObject *parent) : QObject(parent)
{
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        quint64 expirations = 0;
        // Reading the counter clears the fd's readiness; active_ drops an expiry that arrives
        // after stop.
        if (::read(fd_, &expirations, sizeof expirations) > 0 && active_) {
            active_ = false;
            emit timeout();
        }
    });
}

PreciseTimer::~PreciseTimer()
{
    notifier_.reset();
    ::close(fd_);
}

qint64 PreciseTimer::nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void PreciseTimer::startAt(qint64 monotonicNs)
{
    itimerspec spec{};
    // Keeping the deadline at least 1 µs ahead puts it in the future and never at zero, which
    // timerfd treats as disarm.
    const qint64 at = std::max(monotonicNs, nowNs() + 1000);
    spec.it_value.tv_sec = at / 1'000'000'000;
    spec.it_value.tv_nsec = at % 1'000'000'000;
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
    active_ = true;
}

void PreciseTimer::stop()
{
    itimerspec spec{};
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
    active_ = false;
}
