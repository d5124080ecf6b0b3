/*
 * Runs the simulator as a command-line program. It parses and range-checks the options, builds
 * Simulator::Options, and sets the reading sources and faults on the meter before starting. It
 * then prints the TCP address and pty path on stdout and runs the event loop until SIGINT or
 * SIGTERM. The signals only set an atomic flag; a timer in the main thread sees the flag and quits
 * the loop, after which the simulator is stopped. Exit code 2 marks any usage or start error.
 */
#include "common/HelpOption.h"
#include "common/ProgramInfo.h"
#include "sim/Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

// Written by the signal handler and read by the polling timer; this atomic is the only state the
// two share.
std::atomic<bool> stopRequested{false};

void requestStop(int)
{
    stopRequested = true;
}

// Prints on stderr with the program name and returns 2, so main can simply write return fail(...).
int fail(const QString &message)
{
    std::fprintf(stderr, "k472-sim: %s\n", qPrintable(message));
    return 2;
}

// A whole-number option and the values it may take.
struct NumberOption {
    // Held by reference: the options must outlive the list, which they do as locals of main.
    const QCommandLineOption &option;
    qint64 low;
    qint64 high;
};

// The first whole-number option given outside its bounds, as a message; "" when all fit.
QString badNumberOption(const QCommandLineParser &p, std::initializer_list<NumberOption> options)
{
    for (const NumberOption &n : options) {
        if (!p.isSet(n.option))
            continue;
        bool ok = false;
        // Text that is not a whole number, such as "1.5" or "abc", fails toLongLong and gets the
        // same message as a value out of bounds; for example --port 70000 gives "from 0 to 65535".
        const qint64 value = p.value(n.option).toLongLong(&ok);
        if (!ok || value < n.low || value > n.high)
            return QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                .arg(n.option.names().constLast())
                .arg(n.low)
                .arg(n.high)
                .arg(p.value(n.option));
    }
    return {};
}

// Maps each --garble word to its fault kind; the help text lists the same words.
const std::pair<const char *, Garble> garbleNames[] = {
    {"wrong-units", Garble::WrongUnits}, {"cut-half", Garble::CutHalf}, {"glued", Garble::Glued},
    {"shifted", Garble::Shifted},        {"nul", Garble::NulByte},      {"no-line-end", Garble::NoLineEnd},
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("k472-sim"));
    QCoreApplication::setApplicationVersion(ProgramInfo::Version);

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("A simulated ORVELTRON K472 multimeter on loopback TCP and on a pseudo-terminal.\n"
                       "Reading sources: steady:V[:NOISE], ramp:START:PER_SECOND, sine:OFFSET:AMPLITUDE:PERIOD_S, script:V1,V2,...\n"
                       "Garble kinds: wrong-units, cut-half, glued, shifted, nul, no-line-end."));
    const QCommandLineOption help = addHelpOption(p);
    p.addVersionOption();
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("TCP port; 0 picks a free one (default 9221)."), QStringLiteral("port"),
                                  QStringLiteral("9221"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption noTcp(QStringLiteral("no-tcp"), QStringLiteral("Do not listen on TCP."));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Also serve a pseudo-terminal; its path is printed."));
    const QCommandLineOption ptyLink(QStringLiteral("pty-link"),
                                     QStringLiteral("Make the pseudo-terminal reachable under this path (implies --pty)."),
                                     QStringLiteral("path"));
    const QCommandLineOption pace(QStringLiteral("pace"), QStringLiteral("Pace the serial side at 9600 baud in both directions."));
    const QCommandLineOption latency(
        QStringLiteral("latency"),
        QStringLiteral("Measurement time of each READ? and READ2?, as a real meter's (default %1); 0 answers at once.")
            .arg(DefaultLatencyMs),
        QStringLiteral("ms"), QString::number(DefaultLatencyMs));
    const QCommandLineOption idn(QStringLiteral("idn"), QStringLiteral("The whole reply to *IDN?."), QStringLiteral("text"));
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("Source of the main readings (default steady:1.234:0.0005)."),
                                    QStringLiteral("spec"));
    const QCommandLineOption source2(QStringLiteral("source2"), QStringLiteral("Source of the second readings (default steady:0.5)."),
                                     QStringLiteral("spec"));
    const QCommandLineOption logCount(QStringLiteral("log-count"), QStringLiteral("Records in the meter's internal log."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption logRamp(
        QStringLiteral("log-ramp"),
        QStringLiteral("The internal log holds a noisy ramp (each value differs from the one before) instead of 1,000 repeating values."));
    const QCommandLineOption trace(QStringLiteral("trace"), QStringLiteral("Write every received line, time-stamped, to this file."),
                                   QStringLiteral("file"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Fault: no reply to the first N queries."),
                                    QStringLiteral("n"));
    const QCommandLineOption late(QStringLiteral("late"), QStringLiteral("Fault: the first reply comes this much later."),
                                  QStringLiteral("ms"));
    const QCommandLineOption garble(QStringLiteral("garble"), QStringLiteral("Fault: the first reply is garbled this way."),
                                    QStringLiteral("kind"));
    const QCommandLineOption hugeLine(QStringLiteral("huge-line"),
                                      QStringLiteral("Fault: the first reply is a single line of N characters."), QStringLiteral("n"));
    const QCommandLineOption closeAfter(QStringLiteral("close-after"), QStringLiteral("Fault: close the TCP connection after N exchanges."),
                                        QStringLiteral("n"));
    const QCommandLineOption refuse(QStringLiteral("refuse"), QStringLiteral("Fault: refuse TCP connections."));
    const QCommandLineOption vanishAfter(QStringLiteral("vanish-after"),
                                         QStringLiteral("Fault: the serial device disappears after this time."), QStringLiteral("ms"));
    const QCommandLineOption returnAfter(QStringLiteral("return-after"), QStringLiteral("Fault: and comes back this long after vanishing."),
                                         QStringLiteral("ms"));
    p.addOptions({port,    listen, noTcp,  pty,  ptyLink, pace,     latency,    idn,    source,      source2,    logCount,
                  logRamp, trace,  silent, late, garble,  hugeLine, closeAfter, refuse, vanishAfter, returnAfter});
    p.process(app);
    if (p.isSet(help))
        p.showHelp(EXIT_SUCCESS);
    // 86,400,000 ms, which also fits the int that toInt later returns for the time options.
    constexpr qint64 DayMs = 24 * 3600 * 1000;
    // Only options given on the command line are checked; defaults such as port 9221 are not,
    // since isSet is false for them. Past this point, toInt and toUInt below see only text within
    // range.
    const QString badNumber = badNumberOption(p,
                                              {{port, 0, 65535},
                                               {latency, 0, 60000},
                                               {logCount, 0, 1000000},
                                               {silent, 0, 1000000},
                                               {late, 0, DayMs},
                                               {hugeLine, 1, 100000000},
                                               {closeAfter, 1, 1000000},
                                               {vanishAfter, 0, DayMs},
                                               {returnAfter, 0, DayMs}});
    if (!badNumber.isEmpty())
        return fail(badNumber);

    Simulator::Options options;
    // TCP stays on unless --no-tcp is given; with --no-tcp and no pty, both channels are off and
    // start still succeeds.
    options.tcp = !p.isSet(noTcp);
    // The port has passed the 0 to 65535 check, so the cast to quint16 loses nothing; 0 lets the
    // system choose.
    options.tcpPort = quint16(p.value(port).toUInt());
    options.listenAddress = QHostAddress(p.value(listen));
    // QHostAddress is null for text it cannot parse as an address, such as a host name.
    if (options.listenAddress.isNull())
        return fail(QStringLiteral("not an address: ") + p.value(listen));
    options.pty = p.isSet(pty) || p.isSet(ptyLink);
    options.ptyLink = p.value(ptyLink);
    options.pacedSerial = p.isSet(pace);
    options.meter.latencyMs = p.value(latency).toInt();
    options.meter.logCount = p.value(logCount).toLongLong();
    options.meter.logValues = p.isSet(logRamp) ? MeterLogValues::NoisyRamp : MeterLogValues::Repeating;
    if (p.isSet(idn))
        options.meter.idn = p.value(idn);
    options.traceFile = p.value(trace);

    // Sources and faults are set on the meter before start, so the very first query already sees
    // them.
    Simulator sim(options);
    // Each pair holds an option and the MeterProtocol setter it feeds, so one loop handles
    // --source and --source2 alike; the first spec that does not parse ends the program.
    for (const auto &[option, setter] :
         {std::pair{&source, &MeterProtocol::setMainSource}, std::pair{&source2, &MeterProtocol::setSecondSource}}) {
        if (!p.isSet(*option))
            continue;
        const std::optional<ReadingSource> parsed = ReadingSource::parse(p.value(*option));
        if (!parsed)
            return fail(QStringLiteral("not a reading source: ") + p.value(*option));
        (sim.meter().*setter)(*parsed);
    }
    // Each fault is set only when its option is given, with the number already range-checked, so
    // --silent 0 is accepted and passed on as it is.
    if (p.isSet(silent))
        sim.faults().silence(p.value(silent).toInt());
    if (p.isSet(late))
        sim.faults().late(p.value(late).toInt());
    if (p.isSet(hugeLine))
        sim.faults().hugeLine(p.value(hugeLine).toLongLong());
    if (p.isSet(closeAfter))
        sim.faults().closeAfter(p.value(closeAfter).toInt());
    if (p.isSet(garble)) {
        bool known = false;
        for (const auto &[name, kind] : garbleNames)
            if (p.value(garble) == QLatin1String(name)) {
                sim.faults().garble(kind);
                known = true;
            }
        if (!known)
            return fail(QStringLiteral("unknown garble kind: ") + p.value(garble));
    }

    // Before the addresses are announced, so a stop request right after them ends the program cleanly.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QString error;
    // On failure, start has already stopped the thread, and the message says what could not be
    // opened.
    if (!sim.start(&error))
        return fail(error);
    // The listener closes right after start, yet the port printed below is still the bound one
    // because the worker keeps tcpPort; clients stay refused until the program ends.
    if (p.isSet(refuse))
        sim.refuseConnections(true);
    if (options.tcp)
        std::printf("TCP %s:%u\n", qPrintable(options.listenAddress.toString()), unsigned(sim.tcpPort()));
    if (options.pty)
        std::printf("PTY %s\n", qPrintable(sim.ptyPath()));
    std::fflush(stdout);

    if (p.isSet(vanishAfter)) {
        // Both timers run in the main thread, and vanishSerial blocks until the worker has acted.
        // The return timer starts only once the device has vanished, so --return-after counts from
        // that moment.
        QTimer::singleShot(p.value(vanishAfter).toInt(), &app, [&] {
            sim.vanishSerial();
            if (p.isSet(returnAfter))
                QTimer::singleShot(p.value(returnAfter).toInt(), &app, [&] { sim.restoreSerial(); });
        });
    }

    // Checked every 100 ms, so a stop signal takes effect within about a tenth of a second.
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    stopCheck.start(100);
    const int code = app.exec();
    // Stopped here while app still exists; the destructor's own call to stop then returns at once.
    sim.stop();
    return code;
}
