/*
 * State under mutex_ is shared by the caller's thread (publish, setRetained, counts, finish) and
 * libmosquitto's network thread. The network thread's static callbacks find the publisher through
 * the userdata pointer given to mosquitto_new. Readings go from the queue through pump() to
 * mosquitto_publish, and onPublish's acknowledgements free room in the window and pump again. The
 * callbacks never emit: they queue watchBroker() onto the object's thread, which, like the watch
 * timer, compares counters with what was told. start() comes before publish(); the destructor
 * calls finish() if start() succeeded.
 */
#include "cli/MqttPublisher.h"

#include <mosquitto.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// Readings handed to libmosquitto and not yet acknowledged; the rest wait in the queue.
constexpr int Window = 64;
constexpr int KeepAliveSeconds = 30;
constexpr int ReconnectDelaySeconds = 1;
constexpr int ReconnectDelayMaxSeconds = 4;
constexpr int WatchIntervalMs = 1000;
constexpr int OfflineAckMs = 2000;
constexpr int DropsToldEveryMs = 10000;
const QByteArray Online = "online";
const QByteArray Offline = "offline";

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

MqttPublisher::MqttPublisher(const MqttTarget &target, qsizetype capacity, QObject *parent)
    : QObject(parent),
      target_(target),
      capacity_(capacity),
      statusTopic_((target.topic + QStringLiteral("/status")).toUtf8()),
      topic_(target.topic.toUtf8())
{
    watch_.setInterval(WatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &MqttPublisher::watchBroker);
}

MqttPublisher::~MqttPublisher()
{
    if (looping_)
        finish(0);
    if (client_)
        mosquitto_destroy(client_);
}

bool MqttPublisher::start()
{
    initLibrary();
    // A null client id with a clean session lets libmosquitto pick its own id; this becomes the
    // self pointer every callback receives.
    client_ = mosquitto_new(nullptr, true, this);
    if (!client_) {
        error_ = QStringLiteral("MQTT: cannot set up a client");
        return false;
    }
    mosquitto_connect_callback_set(client_, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(client_, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(client_, &MqttPublisher::onPublish);
    mosquitto_will_set(client_, statusTopic_.constData(), int(Offline.size()), Offline.constData(), 1, true);
    mosquitto_reconnect_delay_set(client_, ReconnectDelaySeconds, ReconnectDelayMaxSeconds, false);
    // Eight slots beyond the reading window leave room for the status and retained messages, which
    // are also in flight at QoS 1.
    mosquitto_max_inflight_messages_set(client_, Window + 8);
    if (!target_.user.isEmpty())
        mosquitto_username_pw_set(client_, target_.user.toUtf8().constData(),
                                  target_.password.isEmpty() ? nullptr : target_.password.toUtf8().constData());
    if (target_.tls && mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1) != MOSQ_ERR_SUCCESS) {
        error_ = QStringLiteral("MQTT: this libmosquitto cannot use the system's certificates for mqtts://");
        return false;
    }
    // A broker not there yet is tried again by the network thread; only a bad setting ends here.
    const int connecting = mosquitto_connect_async(client_, target_.host.toUtf8().constData(), target_.port, KeepAliveSeconds);
    if (connecting == MOSQ_ERR_INVAL) {
        error_ = QStringLiteral("MQTT: cannot connect to %1").arg(target_.label());
        return false;
    }
    if (connecting != MOSQ_ERR_SUCCESS)
        firstFailure_ = QString::fromLocal8Bit(connecting == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(connecting));
    if (mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) {
        error_ = QStringLiteral("MQTT: cannot start the network thread");
        return false;
    }
    looping_ = true;
    awaySince_.start();
    watch_.start();
    return true;
}

void MqttPublisher::publish(const QByteArray &payload)
{
    const std::lock_guard lock(mutex_);
    // A full queue loses its oldest reading: with capacity 3 holding a, b, c, publishing d leaves
    // b, c, d and dropped 1.
    if (qsizetype(queue_.size()) >= capacity_) {
        queue_.pop_front();
        ++dropped_;
    }
    queue_.push_back(payload);
    pump();
}

void MqttPublisher::setRetained(const std::vector<std::pair<QString, QByteArray>> &messages)
{
    const std::lock_guard lock(mutex_);
    retained_ = messages;
    if (connected_)
        sendRetained();
}

void MqttPublisher::pump()
{
    // After a lost connection libmosquitto sends the readings it had in flight again, once the
    // broker has accepted the new one: the queue waits until they are through, so none overtakes.
    if (resending_ && inFlight_ > 0)
        return;
    resending_ = false;
    // Only the front is published, and it is popped only on success, so order holds; a reading
    // whose publish failed stays at the front until the next acknowledgement, connection or
    // publish pumps again.
    while (connected_ && inFlight_ < Window && !queue_.empty()) {
        const QByteArray &payload = queue_.front();
        if (mosquitto_publish(client_, nullptr, topic_.constData(), int(payload.size()), payload.constData(), 1, false) != MOSQ_ERR_SUCCESS)
            return;
        queue_.pop_front();
        ++inFlight_;
    }
}

int MqttPublisher::publishControl(const QByteArray &topic, const QByteArray &payload)
{
    int id = 0;
    if (mosquitto_publish(client_, &id, topic.constData(), int(payload.size()), payload.constData(), 1, true) != MOSQ_ERR_SUCCESS)
        return 0;
    // Recording the id lets onPublish tell this acknowledgement from a reading's, so it never
    // counts as delivered or frees a window slot.
    controlIds_.insert(id);
    return id;
}

void MqttPublisher::sendRetained()
{
    for (const auto &[topic, payload] : retained_)
        publishControl(topic.toUtf8(), payload);
}

void MqttPublisher::onConnect(mosquitto *, void *self, int result)
{
    auto *p = static_cast<MqttPublisher *>(self);
    const std::lock_guard lock(p->mutex_);
    // A nonzero result is the broker's refusal, kept for watchBroker to tell; a success clears it.
    p->refusal_ = result;
    if (result == 0) {
        p->connected_ = true;
        p->everConnected_ = true;
        ++p->connections_;
        // Order on each connection: "online" first, then the retained messages, then the waiting
        // readings.
        p->publishControl(p->statusTopic_, Online);
        p->sendRetained();
        p->pump();
    }
    p->changed_.notify_all();
    // The callback runs on the network thread, so telling is left to watchBroker on the object's
    // own thread through a queued call.
    QMetaObject::invokeMethod(p, &MqttPublisher::watchBroker, Qt::QueuedConnection);
}

void MqttPublisher::onDisconnect(mosquitto *, void *self, int)
{
    auto *p = static_cast<MqttPublisher *>(self);
    const std::lock_guard lock(p->mutex_);
    // exchange counts a loss only when a connection was up, so a disconnect while already down
    // adds none.
    if (std::exchange(p->connected_, false))
        ++p->losses_;
    // Readings in flight now are resent by libmosquitto first; pump() holds the queue back until
    // they are acknowledged.
    p->resending_ = p->inFlight_ > 0;
    p->changed_.notify_all();
    QMetaObject::invokeMethod(p, &MqttPublisher::watchBroker, Qt::QueuedConnection);
}

void MqttPublisher::onPublish(mosquitto *, void *self, int messageId)
{
    auto *p = static_cast<MqttPublisher *>(self);
    const std::lock_guard lock(p->mutex_);
    // A control id is only erased; any other acknowledgement is one reading delivered, freeing a
    // window slot that pump() then refills.
    if (p->controlIds_.erase(messageId) == 0 && p->inFlight_ > 0) {
        --p->inFlight_;
        ++p->delivered_;
    }
    p->pump();
    p->changed_.notify_all();
}

MqttPublisher::Counts MqttPublisher::counts() const
{
    const std::lock_guard lock(mutex_);
    return {delivered_, inFlight_ + qint64(queue_.size()), dropped_};
}

bool MqttPublisher::connected() const
{
    const std::lock_guard lock(mutex_);
    return connected_;
}

QString MqttPublisher::brokerText() const
{
    return QStringLiteral("the broker ") + target_.label();
}

// Tells what became of the broker since the last look: connections made and lost in the order
// they came, an absence that lasts, readings dropped.
void MqttPublisher::watchBroker()
{
    bool connected = false;
    int connections = 0, losses = 0, refusal = 0;
    qint64 waiting = 0, dropped = 0;
    {
        // Counters are copied under the lock and the notices emitted after it, so a slot that
        // calls counts() or connected() does not lock mutex_ a second time on this thread.
        const std::lock_guard lock(mutex_);
        connected = connected_;
        connections = connections_;
        losses = losses_;
        refusal = refusal_;
        waiting = inFlight_ + qint64(queue_.size());
        dropped = dropped_;
    }
    const auto tellConnection = [&] {
        if (connections == connectionsTold_)
            return;
        // connectionsTold_ still 0 means nothing was told yet, so the first connection reads
        // "publishing to" and later ones "there again" with the waiting count.
        emit notice(connectionsTold_ == 0
                        ? QStringLiteral("MQTT: publishing to %1").arg(target_.label())
                        : QStringLiteral("MQTT: %1 is there again; %2 waiting readings go out").arg(brokerText()).arg(waiting));
        connectionsTold_ = connections;
        absenceTold_ = false;
    };
    const auto tellLoss = [&] {
        if (losses == lossesTold_)
            return;
        emit notice(QStringLiteral("MQTT: %1 is gone; readings wait for it (up to %2)").arg(brokerText()).arg(capacity_));
        lossesTold_ = losses;
        // A loss itself tells the absence, so the "cannot be reached" line does not follow it.
        absenceTold_ = true;
    };
    // Order follows the present state: up again after a drop between two ticks gives "gone" before
    // "there again"; down after connecting and dropping gives "publishing" before "gone".
    if (connected) {
        tellLoss();
        tellConnection();
        awaySince_.invalidate();
    } else {
        tellConnection();
        tellLoss();
        if (!awaySince_.isValid())
            awaySince_.start();
        // Absence is told once: at once on a refusal, or after AbsenceToldAfterMs when no
        // connection was ever made.
        if (!absenceTold_ && (refusal != 0 || (connections == 0 && awaySince_.elapsed() >= AbsenceToldAfterMs))) {
            const QString why = refusal != 0
                ? QStringLiteral("refuses the connection: ") + QString::fromUtf8(mosquitto_connack_string(refusal))
                : QStringLiteral("cannot be reached");
            emit notice(QStringLiteral("MQTT: %1 %2; readings wait for it (up to %3)").arg(brokerText(), why).arg(capacity_));
            absenceTold_ = true;
        }
    }
    // The first drops are told at once and later totals at most every DropsToldEveryMs, each line
    // giving the running total.
    if (dropped > droppedTold_ && (droppedTold_ == 0 || !dropsTold_.isValid() || dropsTold_.elapsed() >= DropsToldEveryMs)) {
        emit notice(QStringLiteral("MQTT: the queue is full; %1 of the oldest readings dropped").arg(dropped));
        droppedTold_ = dropped;
        dropsTold_.start();
    }
}

void MqttPublisher::finish(int patienceMs)
{
    if (!looping_)
        return;
    watch_.stop();
    watchBroker();
    bool connected = false;
    qint64 waiting = 0, dropped = 0, delivered = 0;
    {
        std::unique_lock lock(mutex_);
        const auto drained = [this] { return queue_.empty() && inFlight_ == 0; };
        // While the broker takes readings, the wait goes on; patienceMs without one ends it.
        while (everConnected_ && !drained()) {
            const qint64 before = delivered_;
            if (!changed_.wait_for(lock, std::chrono::milliseconds(patienceMs), [&] { return drained() || delivered_ != before; }))
                break;
        }
        connected = connected_;
        if (connected) {
            const int id = publishControl(statusTopic_, Offline);
            changed_.wait_for(lock, std::chrono::milliseconds(OfflineAckMs), [&] { return !controlIds_.contains(id) || !connected_; });
        }
        waiting = inFlight_ + qint64(queue_.size());
        dropped = dropped_;
        delivered = delivered_;
    }
    mosquitto_disconnect(client_);
    // A network thread still trying an absent broker may sit in a connection attempt: it is ended.
    mosquitto_loop_stop(client_, !connected);
    looping_ = false;
    if (waiting > 0)
        emit notice(QStringLiteral("MQTT: %1 readings did not reach %2 (%3 did)").arg(waiting).arg(brokerText()).arg(delivered));
    if (dropped > 0)
        emit notice(QStringLiteral("MQTT: %1 readings were dropped from the full queue").arg(dropped));
}
