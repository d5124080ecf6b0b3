#pragma once

#include "cli/MqttTarget.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

struct mosquitto;

// Publishes readings to an MQTT broker with libmosquitto, its network on libmosquitto's own
// thread, so a broker that is slow, down or gone never holds up the caller: readings wait in a
// bounded queue and go out in order, at QoS 1, whenever the broker is there. When the queue is
// full its oldest readings are dropped and counted. TOPIC/status says "online" (retained) while
// the publisher is connected and "offline" once it ends or, as its last will, when it vanishes.
// Retained messages set with setRetained() (Home Assistant's discovery) go out on every
// connection. What happens to the broker is told through notice(), on the caller's thread.
class MqttPublisher : public QObject {
    Q_OBJECT
public:
    // An hour and a half of readings at the fastest interval (about 20 a second).
    static constexpr qsizetype DefaultCapacity = 108000;
    // How long a broker may stay away before its absence is told.
    static constexpr int AbsenceToldAfterMs = 3000;

    explicit MqttPublisher(const MqttTarget &target, qsizetype capacity = DefaultCapacity, QObject *parent = nullptr);
    ~MqttPublisher() override;

    // Starts connecting; false (and error()) only when the publisher cannot be set up at all.
    bool start();
    QString error() const { return error_; }

    // A reading for the topic; never blocks on the broker.
    void publish(const QByteArray &payload);
    // Retained messages sent now when connected and again on every connection.
    void setRetained(const std::vector<std::pair<QString, QByteArray>> &messages);

    // Waits for the waiting readings to reach the broker while it takes them (giving up after
    // patienceMs without one acknowledged, at once when it was never reached), says "offline" and
    // disconnects. Tells what did not go out.
    void finish(int patienceMs = 5000);

    struct Counts {
        qint64 delivered = 0; // acknowledged by the broker
        qint64 waiting = 0;   // queued or in flight
        qint64 dropped = 0;   // dropped from a full queue
    };
    Counts counts() const;
    bool connected() const;

signals:
    void notice(const QString &text);

private:
    static void onConnect(mosquitto *client, void *self, int result);
    static void onDisconnect(mosquitto *client, void *self, int result);
    static void onPublish(mosquitto *client, void *self, int messageId);

    // Hands queued readings to libmosquitto while connected, up to the window; the lock held.
    void pump();
    void sendRetained();
    // A status or retained message; its acknowledgement is not a reading's. The lock held.
    int publishControl(const QByteArray &topic, const QByteArray &payload);
    void watchBroker();
    QString brokerText() const;

    const MqttTarget target_;
    const qsizetype capacity_;
    const QByteArray statusTopic_;
    const QByteArray topic_;
    mosquitto *client_ = nullptr;
    bool looping_ = false;
    QString error_;
    QString firstFailure_; // why the first connection attempt failed, when it said
    QTimer watch_;         // tells a broker's absence and drops, on the caller's thread

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> queue_;
    std::vector<std::pair<QString, QByteArray>> retained_;
    qint64 inFlight_ = 0;      // readings handed to libmosquitto, not yet acknowledged
    std::set<int> controlIds_; // the status and retained messages not yet acknowledged
    bool resending_ = false;   // readings in flight when the connection was lost go out again first
    qint64 delivered_ = 0;
    qint64 dropped_ = 0;
    bool connected_ = false;
    bool everConnected_ = false;
    int connections_ = 0; // connections made
    int losses_ = 0;      // connections lost
    int refusal_ = 0;     // the broker's last refusal of the connection, 0 for none

    // What has been told, on the caller's thread.
    bool absenceTold_ = false;
    int connectionsTold_ = 0;
    int lossesTold_ = 0;
    qint64 droppedTold_ = 0;
    QElapsedTimer dropsTold_;
    QElapsedTimer awaySince_;
};
