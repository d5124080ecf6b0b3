// k472-log with the lab's tools on: the CPU the built k472-log takes at the fastest interval (every
// reading the display cycle takes) against a k472-sim process over loopback TCP, logging to a file,
// with --mqtt to a real mosquitto broker on loopback and --prometheus scraped once a second, beside
// the same run with neither. The two runs of a pair go one after the other, their order changing
// from pair to pair; each pair gives both figures and their difference, as a share of one core (the
// goal: a difference under 0.5 % of a core), with the load average beside them.
#include "bench/BenchSupport.h"
#include "tests/MosquittoBroker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>

namespace {

constexpr int WarmUpMs = 3000;
constexpr int ScrapeEveryMs = 1000;

struct CpuFigure {
    double percentOfCore = -1;
    double readingsPerSecond = 0;
};

// Rows in a log file as it grows: its lines after the header.
qint64 rowsIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count(QByteArray("\n\0", 2)) - 1;
}

bool scrape(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(1000))
        answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 200 OK");
}

// One run of k472-log for measureMs after its warm-up; with a broker, it publishes there and serves
// metrics that are scraped meanwhile.
CpuFigure measure(quint16 simPort, const MosquittoBroker *broker, int measureMs)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("run.csv"));
    QStringList arguments{QStringLiteral("--host"),     QStringLiteral("127.0.0.1:%1").arg(simPort),
                          QStringLiteral("--interval"), QStringLiteral("0"),
                          QStringLiteral("--output"),   output};
    const quint16 metricsPort = freeLoopbackPort();
    if (broker)
        arguments << QStringLiteral("--mqtt") << broker->url(QStringLiteral("bench/k472")) << QStringLiteral("--mqtt-discovery")
                  << QStringLiteral("--prometheus") << QString::number(metricsPort);
    QProcess logger;
    logger.start(builtProgram(QStringLiteral("k472-log")), arguments);
    if (!logger.waitForStarted())
        return {};
    QThread::msleep(WarmUpMs);
    const qint64 pid = logger.processId();
    const double cpu0 = cpuSeconds(pid);
    const qint64 rows0 = rowsIn(output);
    QElapsedTimer timer;
    timer.start();
    int scrapes = 0;
    while (timer.elapsed() < measureMs) {
        QThread::msleep(ScrapeEveryMs);
        if (broker)
            scrapes += scrape(metricsPort) ? 1 : 0;
    }
    const double cpu1 = cpuSeconds(pid);
    const qint64 rows1 = rowsIn(output);
    const double seconds = double(timer.elapsed()) / 1000.0;
    ::kill(pid_t(pid), SIGTERM);
    logger.waitForFinished(15000);
    if (rows1 <= rows0 || (broker && scrapes == 0))
        return {};
    return {100 * (cpu1 - cpu0) / seconds, double(rows1 - rows0) / seconds};
}

void BM_LoggerCpuWithMqttAndPrometheus(benchmark::State &state)
{
    static int pair = 0;
    const int measureMs = int(benchSize(60000, 5000));
    for (auto _ : state) {
        SimProcess sim({QStringLiteral("--latency"), QStringLiteral("0")});
        MosquittoBroker broker;
        if (!sim.running() || !broker.start()) {
            state.SkipWithError("k472-sim or mosquitto did not start");
            return;
        }
        const double load0 = loadAverage();
        CpuFigure plain, telemetry;
        if (pair++ % 2 == 0) {
            plain = measure(sim.port(), nullptr, measureMs);
            telemetry = measure(sim.port(), &broker, measureMs);
        } else {
            telemetry = measure(sim.port(), &broker, measureMs);
            plain = measure(sim.port(), nullptr, measureMs);
        }
        if (plain.percentOfCore < 0 || telemetry.percentOfCore < 0) {
            state.SkipWithError("k472-log logged nothing or its metrics could not be scraped");
            return;
        }
        state.counters["cpu_percent_plain"] = plain.percentOfCore;
        state.counters["cpu_percent_mqtt_prometheus"] = telemetry.percentOfCore;
        state.counters["cpu_percent_difference"] = telemetry.percentOfCore - plain.percentOfCore;
        state.counters["readings_per_s_plain"] = plain.readingsPerSecond;
        state.counters["readings_per_s_mqtt_prometheus"] = telemetry.readingsPerSecond;
        state.counters["load_average_1min"] = (load0 + loadAverage()) / 2;
    }
}
BENCHMARK(BM_LoggerCpuWithMqttAndPrometheus)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
