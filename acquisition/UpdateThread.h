#pragma once

#include "acquisition/HandOver.h"
#include "acquisition/LampLatch.h"
#include "link/LinkContext.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <array>
#include <atomic>
#include <memory>

class LinkSession;

// The link thread of one connection attempt: opens the transport, identifies the meter, polls it
// once the window has stored the connected state, recovers the link, and closes it.
// Everything it reports reaches the window as queued signals, in order.
class UpdateThread : public QThread, private LinkContext {
    Q_OBJECT
public:
    UpdateThread(const ConnectionSettings &config, std::shared_ptr<HandOver> handOver, QObject *parent = nullptr);
    ~UpdateThread() override;

    // The window has stored the connected state: polling may begin.
    void confirmConnected();
    // Ends the attempt or polling and closes the link, with its pauses.
    void requestDisconnect();
    // The program is closing: end at once, without the pauses.
    void requestFastStop();

    // The send and receive lamps; the window follows them frame by frame after lampsChanged.
    std::shared_ptr<LampLatch> lamps() const { return lamps_; }

signals:
    void statusMessage(const QString &text);
    void statusDirect(const QString &text);
    void traceLine(const QString &text);
    void lampsChanged();
    void idnReceived(const QString &idn);
    void identified(const QString &text);
    // A change of state the link made itself (the device has gone, the link is given up).
    void stateRequested(TConnectionState state);
    // The link is closed: the state is Disconnected; the message, when there is one, says why.
    void linkClosed(const QString &message);

protected:
    void run() override;

private:
    void status(const QString &text) override { emit statusMessage(text); }
    void trace(const QString &text) override { emit traceLine(text); }
    void txLamp(bool bright) override;
    void rxLamp(bool bright) override;
    TConnectionState connectionState() const override { return handOver_->connectionState(); }
    void setConnectionState(TConnectionState state) override;
    bool stopRequested() const override { return stop_ || fast_; }
    void pause(int ms) override;
    bool takeResyncNeeded() override { return handOver_->takeResyncNeeded(); }

    void wakeAll();
    void pauseUnlessFast(int ms);
    void waitForConfirmation();
    void pollLoop(LinkSession &link);
    void commandCycle(LinkSession &link, const HandedCommand &command);
    void readingCycle(LinkSession &link);
    void disconnectSequence(LinkSession &link, const QString &message, bool announce);

    const ConnectionSettings config_;
    std::shared_ptr<HandOver> handOver_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fast_{false};
    std::atomic<bool> confirmed_{false};
    const std::shared_ptr<LampLatch> lamps_ = std::make_shared<LampLatch>();
    QMutex wakeMutex_;
    QWaitCondition wake_;

    // The last ten poll cycles' durations; the next slot carries on across connections.
    std::array<int, CycleCount> cycleTimes_{};
    static int cycleIndex_;
};
