#pragma once

#include "acquisition/HandOver.h"
#include "acquisition/LampLatch.h"
#include "link/LinkContext.h"
#include "link/Reconnection.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <array>
#include <atomic>
#include <memory>
#include <optional>

class LinkSession;

// The link thread of one connection attempt: opens the transport, identifies the meter, polls it
// once the window has stored the connected state, recovers the link, and closes it. With
// reconnection on, a link lost while polling is tried again every second until the same meter
// answers (polling goes on) or the limit passes (the connection ends).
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
    // With reconnection on, how long a lost link is tried again before the connection ends;
    // Reconnection::Unlimited by default. Set before start().
    void setReconnectLimit(qint64 maxWaitMs) { reconnectLimitMs_ = maxWaitMs; }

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
    // With reconnection on: the link was lost and is tried again, the state staying Connected;
    // then it is back, the same meter answering, and polling goes on (the text says so).
    void linkLost();
    void linkRegained(const QString &text);

protected:
    void run() override;

private:
    // While the link is tried again, what the attempts report goes to the trace.
    void status(const QString &text) override;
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
    void pollLoop(LinkSession &link, const QString &idn);
    void commandCycle(LinkSession &link, const HandedCommand &command);
    void readingCycle(LinkSession &link);
    // Connected, and the link not lost.
    bool polling() const;
    void heard(const QString &reply);
    // Tries the lost link again until the meter that answered idn is back (true) or the connection
    // ends (false): stopped, the limit passed, or another device answered.
    bool reconnect(LinkSession &link, const QString &idn);
    void endConnection(const QString &message);
    void disconnectSequence(LinkSession &link, const QString &message, bool announce);

    const ConnectionSettings config_;
    std::shared_ptr<HandOver> handOver_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fast_{false};
    std::atomic<bool> confirmed_{false};
    const std::shared_ptr<LampLatch> lamps_ = std::make_shared<LampLatch>();
    QMutex wakeMutex_;
    QWaitCondition wake_;

    // Link thread only. While reconnectArmed_, a link the transport gives up is lost, not closed.
    qint64 reconnectLimitMs_ = Reconnection::Unlimited;
    bool reconnectArmed_ = false;
    bool linkLost_ = false;
    bool reconnecting_ = false;
    QElapsedTimer lastAnswer_; // since the meter last answered anything
    std::optional<QString> endMessage_;

    // The last ten poll cycles' durations; the next slot carries on across connections.
    std::array<int, CycleCount> cycleTimes_{};
    static int cycleIndex_;
};
