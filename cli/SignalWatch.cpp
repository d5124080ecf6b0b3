/*
 * Turns SIGINT and SIGTERM into the stopRequested Qt signal through a self-pipe. The handler
 * writes one byte to a nonblocking pipe, and a QSocketNotifier watches the pipe's read end from
 * the event loop. The pipe ends and the interrupt count are file-scope state that the handler
 * reads. So the constructor fills them before installing the handlers, and the destructor restores
 * the default handlers before closing the pipe.
 */
#include "cli/SignalWatch.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
std::atomic<int> interrupts{0};

// Only async-signal-safe calls: a byte into the pipe, or the immediate exit.
void onSignal(int number)
{
    // fetch_add returns the previous count, so the first SIGINT queues a byte and the second exits
    // at once.
    if (number == SIGINT && interrupts.fetch_add(1) >= 1)
        _exit(SignalWatch::ForcedExitStatus);
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
}

} // namespace

SignalWatch::SignalWatch(QObject *parent) : QObject(parent)
{
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // If pipe2 failed above, no notifier or handlers are installed and the signals keep their
    // default action.
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Drains every queued byte, so several signals give one stopRequested per wakeup.
        while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {}
        emit stopRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted in the main thread resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

SignalWatch::~SignalWatch()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    notifier_.reset();
    for (int &end : pipeEnds) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}
