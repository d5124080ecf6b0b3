#pragma once

#include <QString>
#include <optional>

// Where k472-log publishes: mqtt://[USER:PASSWORD@]HOST[:PORT]/TOPIC, or mqtts:// for TLS with
// the system's certificates (ports 1883 and 8883 by default). The password never leaves this
// structure: what is shown of a target is its label.
struct MqttTarget {
    static constexpr int DefaultPort = 1883;
    static constexpr int DefaultTlsPort = 8883;

    QString host;
    int port = DefaultPort;
    bool tls = false;
    QString user;
    QString password;
    QString topic;

    // "mqtt://host:port/topic", without user and password: for status lines.
    QString label() const;
};

struct MqttTargetEntry {
    std::optional<MqttTarget> target;
    QString error; // why the text is no target, when it is not
};
MqttTargetEntry readMqttTarget(const QString &text);

// Writes over the password of every MQTT address among the program's arguments, so the process
// list shows "mqtt://user:*@host/topic": argv is what /proc/PID/cmdline and ps read. Returns how
// many it hid.
int hideMqttPasswords(int argc, char **argv);
