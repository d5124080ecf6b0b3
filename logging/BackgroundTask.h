#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// What a piece of background work reports while it runs, read by its owner at any time.
// The work looks at cancelled between its steps and, once it is set, ends as soon as it can,
// changing nothing.
struct TaskProgress {
    std::atomic<qint64> total{0}; // the size of the whole, once known (0: not known yet)
    std::atomic<qint64> done{0};  // how much of it is done
    std::atomic<bool> cancelled{false};
};

// Runs one piece of long work at a time on a thread of its own, so the window stays responsive,
// and hands its outcome to the owner's thread in one step: the work returns a function that the
// owner's thread then runs. Destroying the task cancels the work, waits for it to stop and drops
// its outcome.
class BackgroundTask : public QObject {
    Q_OBJECT
public:
    using Outcome = std::function<void()>;
    using Work = std::function<Outcome(TaskProgress &progress)>;

    explicit BackgroundTask(QObject *parent = nullptr);
    ~BackgroundTask() override;

    // Starts the work, with the size of the whole when it is known beforehand (so progress can be
    // shown from the start); false, and nothing started, while other work is under way.
    bool start(Work work, qint64 total = 0);
    bool busy() const { return thread_ != nullptr; }
    // Asks the work under way to stop; its outcome still comes, and can see that it was cancelled.
    void cancel();
    const TaskProgress &progress() const { return *progress_; }

signals:
    // The outcome has been applied.
    void finished();

private:
    void complete();

    std::unique_ptr<QThread> thread_;
    std::shared_ptr<TaskProgress> progress_;
    Outcome outcome_;
};
