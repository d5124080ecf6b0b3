/*
 * Turns k472-log's arguments into LogOptions or into an outcome with its text: Help, Version, or
 * Bad with the first reason found. The options are declared, the telemetry options added, and the
 * arguments parsed. The checks then run in a fixed order: empty names, what --download excludes,
 * where to write, which link, and only then each value. The settings file is read before --serial,
 * --host and --interval are applied, so those override the link and interval it gives.
 */
#include "cli/LogCommandLine.h"

#include "cli/TelemetryOptions.h"
#include "common/HelpOption.h"
#include "common/TimeSpan.h"
#include "display/KeyCommands.h"
#include "logging/LogInterval.h"
#include "settings/HostEntry.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsStore.h"

#include <QCommandLineParser>

namespace {

// The highest --count, 2^40 readings.
constexpr qint64 MostReadings = qint64(1) << 40;

// Bad carries default options and the reason as its text.
LogCommandLine bad(const QString &reason)
{
    return {LogCommandLine::Outcome::Bad, {}, reason};
}

// Options that name a file or a stream: an empty value names nothing.
struct PathOption {
    // Held by reference, so a PathOption lives only as long as the options declared in
    // parseLogCommandLine.
    const QCommandLineOption &option;
    // Where a non-empty value is stored; null for --settings and --serial, which are only checked
    // here and read later.
    QString LogOptions::*target;
};

// QCommandLineParser wants a value for an option that takes one: a bare --reconnect (no limit)
// becomes --reconnect= .
QStringList withReconnectValue(QStringList arguments)
{
    // Only the exact word changes, so a limit goes as --reconnect=15m; with --reconnect 15m the
    // 15m becomes a positional argument and is refused.
    for (QString &argument : arguments)
        if (argument == QLatin1String("--reconnect"))
            argument += QLatin1Char('=');
    return arguments;
}

// The link and the interval of the window's settings file; the reason when it cannot be used.
QString readSettings(const QString &path, LogOptions &options)
{
    const SettingsFileText file = readSettingsFile(path);
    if (!file.error.isEmpty())
        return file.error;
    // Seeded with the options' link and interval before the file's text is applied to them.
    SettingsValues values;
    values.connection = options.connection;
    values.logInterval = options.intervalMs;
    if (!applySettingsText(file.text, values, {}))
        return QStringLiteral("the settings file %1 holds no settings").arg(path);
    options.connection = values.connection;
    options.intervalMs = values.logInterval;
    return {};
}

} // namespace

LogCommandLine parseLogCommandLine(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Logs the readings of a K472 bench multimeter without a window.\n"
                                               "Durations: 90s, 15m, 8h, 3d (a bare number is seconds).\n"
                                               "Exit status: 0 the run ended as asked, 1 the output could not be written, "
                                               "2 bad arguments, 3 the meter could not be reached or was not identified, "
                                               "4 the link was lost and not regained."));
    const QCommandLineOption help = addHelpOption(p);
    p.addVersionOption();
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("The meter's serial port (/dev/ttyUSB0, a /dev/serial/by-id/ name)."),
                                    QStringLiteral("port"));
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("The meter's network address: host, host:port or [IPv6]:port (port %1 by default).")
                                      .arg(ProgramInfo::DefaultTcpPort),
                                  QStringLiteral("host[:port]"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Take the link and the interval from the window's settings <file>."),
                                      QStringLiteral("file"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Seconds between logged readings, up to 100000; 0 logs every reading (default 1)."),
                                      QStringLiteral("seconds"));
    const QCommandLineOption second(
        QStringLiteral("second"),
        QStringLiteral("Show this function on the second display and log it: %1.").arg(secondDisplayFunctions().join(QStringLiteral(", "))),
        QStringLiteral("function"));
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("End the run after this long."), QStringLiteral("time"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("End the run after this many readings."), QStringLiteral("n"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Write the log to <file> as it grows, or to standard output with -."),
                                    QStringLiteral("file"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("With --output -: csv (UTF-8, the log file's columns), jsonl (a JSON object per reading) or influx "
                       "(InfluxDB line protocol)."),
        QStringLiteral("format"));
    const QCommandLineOption download(QStringLiteral("download"), QStringLiteral("Write the meter's own log to <file> and end."),
                                      QStringLiteral("file"));
    const QCommandLineOption reconnect(QStringLiteral("reconnect"),
                                       QStringLiteral("Keep the run through a lost link: try it every second, for up to <max-wait> "
                                                      "(--reconnect alone: without a limit)."),
                                       QStringLiteral("max-wait"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Write the status to standard error also when it is not a terminal."));
    p.addOptions({serial, host, settings, interval, second, duration, count, output, format, download, reconnect, verbose});
    addTelemetryOptions(p);

    // Parse errors, such as an unknown option, return the parser's own text.
    if (!p.parse(withReconnectValue(arguments)))
        return bad(p.errorText());
    if (p.isSet(help))
        return {LogCommandLine::Outcome::Help, {}, p.helpText()};
    if (p.isSet(QStringLiteral("version")))
        return {LogCommandLine::Outcome::Version, {}, QStringLiteral("k472-log ") + ProgramInfo::Version + QLatin1Char('\n')};
    if (!p.positionalArguments().isEmpty())
        return bad(QStringLiteral("unexpected argument: ") + p.positionalArguments().constFirst());

    LogOptions o;
    // The default link: the default serial port, kept unless the settings file, --serial or --host
    // change it.
    o.connection = {Serial, ProgramInfo::DefaultComPort, ProgramInfo::DefaultTcpHost, ProgramInfo::DefaultTcpPort};
    // e.g. --output= is refused with "--output names nothing" before any other check.
    for (const PathOption &path : {PathOption{settings, nullptr}, PathOption{serial, nullptr}, PathOption{output, &LogOptions::output},
                                   PathOption{download, &LogOptions::download}}) {
        if (!p.isSet(path.option))
            continue;
        if (p.value(path.option).isEmpty())
            return bad(QStringLiteral("--%1 names nothing").arg(path.option.names().constFirst()));
        if (path.target)
            o.*path.target = p.value(path.option);
    }

    // --download fetches and ends, so each run option is refused; e.g. --download a.csv --count 5
    // gives "it takes no --count".
    if (p.isSet(download)) {
        for (const QCommandLineOption *run : {&output, &format, &duration, &count, &interval, &second})
            if (p.isSet(*run))
                return bad(QStringLiteral("--download fetches the meter's log and ends: it takes no --%1").arg(run->names().constFirst()));
        if (anyTelemetryOption(p))
            return bad(QStringLiteral("--download fetches the meter's log and ends: it publishes nothing and sets nothing up"));
    } else if (!p.isSet(output) && !p.isSet(QStringLiteral("mqtt")) && !p.isSet(QStringLiteral("prometheus"))) {
        // Without --download a run needs at least one of --output, --mqtt or --prometheus.
        return bad(QStringLiteral("nowhere to write: give --output FILE.csv, --output -, --mqtt, --prometheus or --download FILE.csv"));
    }
    if (p.isSet(serial) && p.isSet(host))
        return bad(QStringLiteral("--serial and --host name two links: give one"));
    if (!p.isSet(serial) && !p.isSet(host) && !p.isSet(settings))
        return bad(QStringLiteral("no meter named: give --serial PORT, --host HOST[:PORT] or --settings FILE"));
    // Read before --serial and --host are applied, so either of them replaces the file's link.
    if (p.isSet(settings))
        if (const QString why = readSettings(p.value(settings), o); !why.isEmpty())
            return bad(why);
    if (p.isSet(serial)) {
        o.connection.ConnectionKind = Serial;
        o.connection.strCOMPort = p.value(serial);
    }
    if (p.isSet(host)) {
        // A host without a port gets ProgramInfo::DefaultTcpPort.
        const HostEntry address = readHostEntry(p.value(host));
        if (!address.error.isEmpty())
            return bad(QStringLiteral("--host %1: %2").arg(p.value(host), address.error));
        o.connection.ConnectionKind = Network;
        o.connection.strTCPHost = address.host;
        o.connection.iTCPPort = address.port.value_or(ProgramInfo::DefaultTcpPort);
    }
    if (p.isSet(reconnect)) {
        o.connection.reconnect = true;
        // An empty value, from a bare --reconnect, leaves reconnectLimitMs unset: no limit.
        if (!p.value(reconnect).isEmpty()) {
            const std::optional<qint64> limit = durationFromText(p.value(reconnect));
            if (!limit)
                return bad(QStringLiteral("--reconnect=%1: not a time such as 90s, 15m, 8h or 3d").arg(p.value(reconnect)));
            o.reconnectLimitMs = *limit;
        }
    }

    if (p.isSet(interval)) {
        const LogIntervalEntry entry = readLogIntervalEntry(p.value(interval));
        // The reason is the part of the rejection after its first blank line.
        if (!entry.intervalMs)
            return bad(QStringLiteral("--interval %1: %2").arg(p.value(interval), entry.rejection.section(QStringLiteral("\n\n"), 1)));
        o.intervalMs = *entry.intervalMs;
    }
    if (p.isSet(second)) {
        const std::optional<QString> command = secondDisplayCommand(p.value(second));
        if (!command)
            return bad(QStringLiteral("--second %1: the second display shows %2")
                           .arg(p.value(second), secondDisplayFunctions().join(QStringLiteral(", "))));
        o.secondCommand = *command;
    }
    if (p.isSet(duration)) {
        o.durationMs = durationFromText(p.value(duration));
        // Zero is refused as well as unreadable text; e.g. "0s" fails.
        if (!o.durationMs || *o.durationMs <= 0)
            return bad(QStringLiteral("--duration %1: not a time such as 90s, 15m, 8h or 3d").arg(p.value(duration)));
    }
    if (p.isSet(count)) {
        bool ok = false;
        o.count = p.value(count).toLongLong(&ok);
        // toLongLong takes a leading "+", which is refused apart; e.g. "5" passes, while "+5", "0"
        // and "1.5" fail.
        if (!ok || *o.count < 1 || *o.count > MostReadings || p.value(count).startsWith(QLatin1Char('+')))
            return bad(QStringLiteral("--count %1: not a whole number of readings from 1 to %2").arg(p.value(count)).arg(MostReadings));
    }
    if (p.isSet(format)) {
        const QString name = p.value(format);
        static const QStringList formats = {QStringLiteral("csv"), QStringLiteral("jsonl"), QStringLiteral("influx")};
        if (!formats.contains(name))
            return bad(QStringLiteral("--format %1: csv, jsonl or influx").arg(name));
        // The name's position in formats gives the Format value: csv 0, jsonl 1, influx 2.
        o.format = LogOptions::Format(formats.indexOf(name));
        // --format is refused unless --output is "-".
        if (o.output != QLatin1String("-"))
            return bad(QStringLiteral("--format goes with --output - (standard output); a log file is always the log file's format"));
    }
    o.verbose = p.isSet(verbose);
    // The telemetry options are read last; their reason, if any, is returned as Bad.
    if (const QString why = readTelemetryOptions(p, o); !why.isEmpty())
        return bad(why);

    return {LogCommandLine::Outcome::Run, o, {}};
}
