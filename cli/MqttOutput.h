#pragma once

#include "cli/LogOutput.h"
#include "cli/MqttPublisher.h"

#include <functional>

// The readings of a run published to an MQTT broker: each reading's JSON object (as --format jsonl
// writes it) on the topic, and with discovery Home Assistant's sensors for the run's displays. The
// broker's troubles never fail the run: they are told through the notice.
class MqttOutput : public LogOutput {
public:
    using Notice = std::function<void(const QString &)>;

    MqttOutput(const MqttTarget &target, bool discovery, const Notice &notice);

    bool begin(const LogStore &store, const QString &identification) override;
    bool append(const LogStore &store, qint64 loggedAtMs) override;
    bool finish() override;
    QString error() const override { return publisher_.error(); }

    const MqttPublisher &publisher() const { return publisher_; }

private:
    MqttPublisher publisher_;
    const QString topic_;
    const bool discovery_;
    bool started_ = false;
    qsizetype next_ = 0;
};
