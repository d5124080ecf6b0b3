/*
 * Declares the telemetry and meter-setup options on a QCommandLineParser and reads them into
 * LogOptions. addTelemetryOptions must run before parsing. readTelemetryOptions then checks each
 * set option through the shared readers and returns the first error text, or an empty string when
 * all can be used. The option names are held once at file scope, so declaring, testing and reading
 * them use the same strings.
 */
#include "cli/TelemetryOptions.h"

#include "cli/LogCommandLine.h"
#include "display/MeterSetup.h"

#include <QCommandLineParser>

namespace {

const QString Mqtt = QStringLiteral("mqtt");
const QString Discovery = QStringLiteral("mqtt-discovery");
const QString Prometheus = QStringLiteral("prometheus");
const QString Function = QStringLiteral("function");
const QString Range = QStringLiteral("range");

} // namespace

void addTelemetryOptions(QCommandLineParser &p)
{
    // The --function help lists mainFunctionCommands(), as its error text does, so both name the
    // same functions.
    p.addOptions({
        {Mqtt,
         QStringLiteral("Also publish each reading's JSON object to an MQTT broker: mqtt://[USER:PASSWORD@]HOST[:PORT]/TOPIC, or "
                        "mqtts:// for TLS."),
         QStringLiteral("url")},
        {Discovery, QStringLiteral("With --mqtt: publish Home Assistant's discovery messages for the run's displays.")},
        {Prometheus, QStringLiteral("Serve the latest readings on http://ADDR:PORT/metrics for Prometheus (127.0.0.1 with a port alone)."),
         QStringLiteral("[addr:]port")},
        {Function,
         QStringLiteral("Set the meter's main function before the run: %1.").arg(mainFunctionCommands().join(QStringLiteral(", "))),
         QStringLiteral("function")},
        {Range, QStringLiteral("Set the meter's range before the run: auto, up [N] or down [N] (key presses)."), QStringLiteral("range")},
    });
}

bool anyTelemetryOption(const QCommandLineParser &p)
{
    // --mqtt-discovery counts here on its own, even though reading it without --mqtt then fails.
    for (const QString &name : {Mqtt, Discovery, Prometheus, Function, Range})
        if (p.isSet(name))
            return true;
    return false;
}

QString readTelemetryOptions(const QCommandLineParser &p, LogOptions &o)
{
    // --mqtt is read before --mqtt-discovery because the discovery check tests o.mqtt.
    if (p.isSet(Mqtt)) {
        const MqttTargetEntry entry = readMqttTarget(p.value(Mqtt));
        if (!entry.target)
            return QStringLiteral("--mqtt: ") + entry.error; // the address may hold a password: it is not repeated
        o.mqtt = entry.target;
    }
    // A set --mqtt-discovery without --mqtt is refused rather than ignored.
    o.mqttDiscovery = p.isSet(Discovery);
    if (o.mqttDiscovery && !o.mqtt)
        return QStringLiteral("--mqtt-discovery goes with --mqtt");
    if (p.isSet(Prometheus)) {
        const ListenAddressEntry entry = readListenAddress(p.value(Prometheus));
        if (!entry.address)
            return QStringLiteral("--prometheus %1: %2").arg(p.value(Prometheus), entry.error);
        o.prometheus = entry.address;
    }
    if (p.isSet(Function)) {
        // An unknown function fails and the message lists every accepted one.
        const std::optional<QString> command = mainFunctionCommand(p.value(Function));
        if (!command)
            return QStringLiteral("--function %1: the meter measures %2")
                .arg(p.value(Function), mainFunctionCommands().join(QStringLiteral(", ")));
        o.functionCommand = *command;
    }
    if (p.isSet(Range)) {
        // The command list is stored as returned; a value that cannot be read leaves
        // o.rangeCommands untouched.
        const std::optional<QStringList> commands = rangeCommands(p.value(Range));
        if (!commands)
            return QStringLiteral("--range %1: auto, up, down, or up or down with a count of presses from 1 to 9").arg(p.value(Range));
        o.rangeCommands = *commands;
    }
    // Options that are not set leave their fields as they were, except mqttDiscovery, which is
    // assigned once --mqtt has read well.
    return {};
}
