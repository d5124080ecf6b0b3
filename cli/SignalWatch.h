#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// SIGINT and SIGTERM as a Qt signal in the main thread. A second SIGINT ends the process at once
// from the handler itself, with exit status 130, even when the main thread is stuck.
class SignalWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int ForcedExitStatus = 130;

    explicit SignalWatch(QObject *parent = nullptr);
    ~SignalWatch() override;

signals:
    void stopRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};
