#pragma once

#include "cli/MetricsServer.h"
#include "cli/MqttTarget.h"
#include "common/ConnectionTypes.h"
#include "common/ProgramInfo.h"
#include "link/Reconnection.h"

#include <QString>
#include <QStringList>
#include <optional>

// What k472-log is asked to do.
struct LogOptions {
    enum class Format { Csv, JsonLines, Influx };

    // The meter's link; with reconnect set, a lost link is tried again for up to reconnectLimitMs.
    ConnectionSettings connection;
    qint64 reconnectLimitMs = Reconnection::Unlimited;
    int intervalMs = ProgramInfo::DefaultLogInterval;
    // The commands that set the meter up before the run, as the panel's keys send them: the main
    // function, the range (AUTO, or RANGEUP / RANGEDOWN as often as pressed), the second
    // display's function; "" and none leave it as it is.
    QString functionCommand;
    QStringList rangeCommands;
    QString secondCommand;
    // The run ends after this long or this many readings, whichever comes first; without
    // either it runs until stopped.
    std::optional<qint64> durationMs;
    std::optional<qint64> count;
    // Where the readings go: a log file, or "-" for standard output in the format.
    QString output;
    Format format = Format::Csv;
    // The readings also published to an MQTT broker, with Home Assistant's discovery when asked,
    // and shown on a Prometheus endpoint.
    std::optional<MqttTarget> mqtt;
    bool mqttDiscovery = false;
    std::optional<ListenAddress> prometheus;
    // Instead of a run: the meter's own log goes to this file.
    QString download;
    // The status line on standard error also when it is not a terminal.
    bool verbose = false;
};

// The command line read: a run (or a download) with its options, a text to print (help, version),
// or the one-line reason the arguments cannot be used.
struct LogCommandLine {
    enum class Outcome { Run, Help, Version, Bad };
    Outcome outcome = Outcome::Bad;
    LogOptions options;
    QString text;
};

// Reads the arguments, the program's name first. --settings FILE reads the window's settings file
// for the link and the interval; --serial, --host and --interval given beside it take precedence.
LogCommandLine parseLogCommandLine(const QStringList &arguments);
