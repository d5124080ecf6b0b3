// The command line of k472-log: what each option asks for, and a one-line reason for every
// command line that cannot be used.
#include "QtPrinters.h"
#include "SettingsFiles.h"
#include "cli/LogCommandLine.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

LogCommandLine parse(const QStringList &arguments)
{
    return parseLogCommandLine(QStringList{"k472-log"} + arguments);
}

LogOptions run(const QStringList &arguments)
{
    const LogCommandLine line = parse(arguments);
    EXPECT_EQ(line.outcome, LogCommandLine::Outcome::Run) << line.text.toStdString();
    return line.options;
}

} // namespace

TEST(LogCommandLine, ALinkAndAnOutputMakeARunWithTheDefaults)
{
    const LogOptions serial = run({"--serial", "/dev/serial/by-id/usb-ORVELTRON_K472-if00", "--output", "run.csv"});
    EXPECT_EQ(serial.connection.ConnectionKind, Serial);
    EXPECT_EQ(serial.connection.strCOMPort, "/dev/serial/by-id/usb-ORVELTRON_K472-if00");
    EXPECT_FALSE(serial.connection.reconnect);
    EXPECT_EQ(serial.intervalMs, 1000);
    EXPECT_EQ(serial.output, "run.csv");
    EXPECT_EQ(serial.format, LogOptions::Format::Csv);
    EXPECT_FALSE(serial.durationMs);
    EXPECT_FALSE(serial.count);
    EXPECT_TRUE(serial.secondCommand.isEmpty());
    EXPECT_FALSE(serial.verbose);

    const struct {
        const char *host;
        const char *address;
        int port;
    } hosts[] = {
        {"meter.lab", "meter.lab", 9221}, {"127.0.0.1:5025", "127.0.0.1", 5025}, {"[::1]:9300", "::1", 9300}, {"::1", "::1", 9221}};
    for (const auto &h : hosts) {
        const LogOptions network = run({"--host", h.host, "--output", "-"});
        EXPECT_EQ(network.connection.ConnectionKind, Network) << h.host;
        EXPECT_EQ(network.connection.strTCPHost, h.address) << h.host;
        EXPECT_EQ(network.connection.iTCPPort, h.port) << h.host;
    }
}

TEST(LogCommandLine, WhatToLogAndWhereTo)
{
    const LogOptions o = run({"--host=127.0.0.1", "--interval", "0.25", "--second", "freq", "--duration", "8h", "--count", "1000",
                              "--output", "-", "--format", "jsonl", "--verbose"});
    EXPECT_EQ(o.intervalMs, 250);
    EXPECT_EQ(o.secondCommand, "FREQ2");
    EXPECT_EQ(o.durationMs, 8 * 3600 * 1000);
    EXPECT_EQ(o.count, 1000);
    EXPECT_EQ(o.format, LogOptions::Format::JsonLines);
    EXPECT_TRUE(o.verbose);
    // The logger settings' rules: truncated to whole milliseconds, up to 100000 s, 0 logs every reading.
    EXPECT_EQ(run({"--serial", "p", "--output", "-", "--interval", "1.9999"}).intervalMs, 1999);
    EXPECT_EQ(run({"--serial", "p", "--output", "-", "--interval", "100000"}).intervalMs, 100000000);
    EXPECT_EQ(run({"--serial", "p", "--output", "-", "--interval", "0"}).intervalMs, 0);

    const LogOptions download = run({"--serial", "p", "--download", "meter.csv"});
    EXPECT_EQ(download.download, "meter.csv");
    EXPECT_TRUE(download.output.isEmpty());
}

TEST(LogCommandLine, TheLabsToolsAndTheMetersSetup)
{
    const LogOptions o = run({"--host", "127.0.0.1", "--mqtt", "mqtts://lab:pw@broker.lab:8884/bench/k472", "--mqtt-discovery",
                              "--prometheus", "9472", "--function", "ohms", "--range", "down 2", "--second", "VDC"});
    ASSERT_TRUE(o.mqtt);
    EXPECT_EQ(o.mqtt->label(), "mqtts://broker.lab:8884/bench/k472");
    EXPECT_EQ(o.mqtt->password, "pw");
    EXPECT_TRUE(o.mqttDiscovery);
    ASSERT_TRUE(o.prometheus);
    EXPECT_EQ(o.prometheus->address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(o.prometheus->port, 9472);
    EXPECT_TRUE(o.output.isEmpty()); // the broker and the endpoint are outputs enough
    EXPECT_EQ(o.functionCommand, "OHMS");
    EXPECT_EQ(o.rangeCommands, QStringList({"RANGEDOWN", "RANGEDOWN"}));
    EXPECT_EQ(o.secondCommand, "VDC2");
    EXPECT_EQ(run({"--serial", "p", "--output", "-", "--format", "influx"}).format, LogOptions::Format::Influx);
    EXPECT_EQ(run({"--serial", "p", "--prometheus", "[::]:9100"}).prometheus->address, QHostAddress(QHostAddress::AnyIPv6));
}

TEST(LogCommandLine, ReconnectWithOrWithoutALimit)
{
    const LogOptions unlimited = run({"--serial", "p", "--reconnect", "--output", "-"});
    EXPECT_TRUE(unlimited.connection.reconnect);
    EXPECT_EQ(unlimited.reconnectLimitMs, Reconnection::Unlimited);
    const LogOptions limited = run({"--serial", "p", "--reconnect=90s", "--output", "-"});
    EXPECT_TRUE(limited.connection.reconnect);
    EXPECT_EQ(limited.reconnectLimitMs, 90000);
    EXPECT_EQ(run({"--serial", "p", "--reconnect=0", "--output", "-"}).reconnectLimitMs, 0);
}

TEST(LogCommandLine, TheWindowsSettingsFileGivesTheLinkAndTheInterval)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("K472_settings.xml");
    SettingsValues values;
    values.connection = {Network, "/dev/ttyACM0", "127.0.0.1", 5025, true};
    values.logInterval = 500;
    ASSERT_EQ(saveSettings(path, values, QDateTime::currentDateTime()), "");

    const LogOptions fromFile = run({"--settings", path, "--output", "-"});
    EXPECT_EQ(fromFile.connection, values.connection);
    EXPECT_EQ(fromFile.intervalMs, 500);
    EXPECT_EQ(fromFile.reconnectLimitMs, Reconnection::Unlimited);
    // Options given beside it take precedence.
    const LogOptions overridden = run({"--settings", path, "--serial", "/dev/ttyUSB3", "--interval", "2", "--output", "-"});
    EXPECT_EQ(overridden.connection.ConnectionKind, Serial);
    EXPECT_EQ(overridden.connection.strCOMPort, "/dev/ttyUSB3");
    EXPECT_EQ(overridden.intervalMs, 2000);

    ASSERT_TRUE(writeFileBytes(dir.filePath("other.xml"), utf16File("<settings><logging/></settings>\r\n")));
    EXPECT_EQ(parse({"--settings", dir.filePath("other.xml"), "--output", "-"}).text,
              "the settings file " + dir.filePath("other.xml") + " holds no settings");
    const LogCommandLine missing = parse({"--settings", dir.filePath("none.xml"), "--output", "-"});
    EXPECT_EQ(missing.outcome, LogCommandLine::Outcome::Bad);
    EXPECT_TRUE(missing.text.startsWith("Cannot read the settings file ")) << missing.text.toStdString();
}

TEST(LogCommandLine, HelpAndVersion)
{
    const LogCommandLine help = parse({"--help"});
    EXPECT_EQ(help.outcome, LogCommandLine::Outcome::Help);
    for (const char *option : {"--serial", "--host", "--settings", "--interval", "--second", "--duration", "--count", "--output",
                               "--format", "--download", "--reconnect", "--verbose", "--version"})
        EXPECT_TRUE(help.text.contains(option)) << option;
    EXPECT_FALSE(help.text.contains("--help-all"));
    const LogCommandLine version = parse({"--version"});
    EXPECT_EQ(version.outcome, LogCommandLine::Outcome::Version);
    EXPECT_EQ(version.text, "k472-log " K472_VERSION "\n");
    EXPECT_EQ(parse({"-v"}).outcome, LogCommandLine::Outcome::Version);
    EXPECT_EQ(parse({"--version", "--no-such-option"}).outcome, LogCommandLine::Outcome::Bad); // a bad option is reported first
}

TEST(LogCommandLine, EachUnusableCommandLineGivesItsReasonInOneLine)
{
    const struct {
        QStringList arguments;
        const char *reason;
    } cases[] = {
        {{}, "nowhere to write: give --output FILE.csv, --output -, --mqtt, --prometheus or --download FILE.csv"},
        {{"--output", "-"}, "no meter named: give --serial PORT, --host HOST[:PORT] or --settings FILE"},
        {{"--serial", "p", "--host", "h", "--output", "-"}, "--serial and --host name two links: give one"},
        {{"--serial", "", "--output", "-"}, "--serial names nothing"},
        {{"--serial", "p", "--output", ""}, "--output names nothing"},
        {{"--host", "h:99999", "--output", "-"}, "--host h:99999: '99999' is not a port: a port is a number from 1 to 65535."},
        {{"--host", "", "--output", "-"}, "--host : Type the meter's host name or address."},
        {{"--serial", "p", "--output", "-", "--interval", "0,5"},
         "--interval 0,5: Sorry, but the entered value needs to be numeric in units of seconds."},
        {{"--serial", "p", "--output", "-", "--interval", "100000.5"},
         "--interval 100000.5: Sorry, but the maximum value is 100000 seconds."},
        {{"--serial", "p", "--output", "-", "--second", "OHMS"}, "--second OHMS: the second display shows VDC, VAC, IDC, IAC, FREQ"},
        {{"--serial", "p", "--output", "-", "--duration", "0s"}, "--duration 0s: not a time such as 90s, 15m, 8h or 3d"},
        {{"--serial", "p", "--output", "-", "--duration", "soon"}, "--duration soon: not a time such as 90s, 15m, 8h or 3d"},
        {{"--serial", "p", "--output", "-", "--count", "0"}, "--count 0: not a whole number of readings from 1 to 1099511627776"},
        {{"--serial", "p", "--output", "-", "--count", "1.5"}, "--count 1.5: not a whole number of readings from 1 to 1099511627776"},
        {{"--serial", "p", "--output", "-", "--format", "xml"}, "--format xml: csv, jsonl or influx"},
        {{"--serial", "p", "--mqtt", "mqtt://u:secret@broker"}, "--mqtt: no topic: give it after the broker, mqtt://broker.lab/bench/k472"},
        {{"--serial", "p", "--output", "-", "--mqtt-discovery"}, "--mqtt-discovery goes with --mqtt"},
        {{"--serial", "p", "--prometheus", "host:9100"}, "--prometheus host:9100: give PORT or ADDRESS:PORT, the address an IP address"},
        {{"--serial", "p", "--prometheus", "99999"}, "--prometheus 99999: the port is a number from 1 to 65535"},
        {{"--serial", "p", "--output", "-", "--function", "volts"},
         "--function volts: the meter measures VDC, VAC, VAC;DB, VACDC, IDC, IAC, IACDC, OHMS, CONT, DIODE, FREQ, CAP, TEMPC, TEMPF"},
        {{"--serial", "p", "--output", "-", "--range", "up 12"},
         "--range up 12: auto, up, down, or up or down with a count of presses from 1 to 9"},
        {{"--serial", "p", "--download", "m.csv", "--function", "VDC"},
         "--download fetches the meter's log and ends: it publishes nothing and sets nothing up"},
        {{"--serial", "p", "--output", "run.csv", "--format", "jsonl"},
         "--format goes with --output - (standard output); a log file is always the log file's format"},
        {{"--serial", "p", "--output", "-", "--reconnect=later"}, "--reconnect=later: not a time such as 90s, 15m, 8h or 3d"},
        {{"--serial", "p", "--download", "m.csv", "--output", "-"}, "--download fetches the meter's log and ends: it takes no --output"},
        {{"--serial", "p", "--download", "m.csv", "--count", "5"}, "--download fetches the meter's log and ends: it takes no --count"},
        {{"--serial", "p", "--output", "-", "extra"}, "unexpected argument: extra"},
        {{"--serial", "p", "--output", "-", "--colour"}, "Unknown option 'colour'."},
        {{"--serial"}, "Missing value after '--serial'."},
    };
    for (const auto &c : cases) {
        const LogCommandLine line = parse(c.arguments);
        EXPECT_EQ(line.outcome, LogCommandLine::Outcome::Bad) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.text, c.reason) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(line.text.contains('\n'));
    }
}
