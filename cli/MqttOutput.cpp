/*
 * Feeds an MqttPublisher with the log's rows. begin sends discovery, append publishes every row
 * not yet sent as one JSON line, and finish drains the publisher. Each result is false only when
 * the publisher could not be started.
 */
#include "cli/MqttOutput.h"

#include "cli/HomeAssistantDiscovery.h"
#include "cli/StreamOutput.h"
#include "logging/LogStore.h"

MqttOutput::MqttOutput(const MqttTarget &target, bool discovery, const Notice &notice)
    : publisher_(target), topic_(target.topic), discovery_(discovery)
{
    if (notice)
        QObject::connect(&publisher_, &MqttPublisher::notice, &publisher_, notice);
    // Connecting starts with the program, so the broker is there by the first reading.
    started_ = publisher_.start();
}

bool MqttOutput::begin(const LogStore &store, const QString &identification)
{
    // Rows are counted from zero each run, so a fresh store's first row is sent.
    next_ = 0;
    if (!started_)
        return false;
    if (discovery_)
        publisher_.setRetained(
            homeAssistantDiscovery(topic_, identification, store.header(LogStore::Data1Column), store.header(LogStore::Data2Column)));
    return true;
}

bool MqttOutput::append(const LogStore &store, qint64 loggedAtMs)
{
    for (; next_ < store.rowCount(); ++next_) {
        QByteArray payload = jsonLine(store, next_, loggedAtMs);
        payload.chop(1); // the line end
        publisher_.publish(payload);
    }
    return started_;
}

bool MqttOutput::finish()
{
    publisher_.finish();
    return started_;
}
