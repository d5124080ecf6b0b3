// k472-log, the logger without a window, as a service runs it.
//   - CPU: the built k472-log logging at the fastest interval (every reading the display cycle takes)
//     to a file, against a k472-sim process over loopback TCP, for MeasureMs after a warm-up: its
//     processor time per hour of logging, as a share of one core (the goal: under 1 %).
//   - Memory over 1 M and 10 M readings: the logger's own path for each reading (the log book's
//     logging step, the row to the log file as it grows, then the rows written leaving the book),
//     driven as fast as it goes with a clock that moves a second per reading; resident memory at a
//     tenth of the readings and at the end, beside the log's own bytes and the file's size. A display
//     tick logs at most 20 readings a second, so a million live readings would take about 14 hours,
//     ten million about six days; the link and the display cycle keep nothing per reading.
// Every figure comes with the machine's one-minute load average: a CPU figure taken while other work
// runs is marked by it.
#include "bench/BenchSupport.h"
#include "cli/CsvFileOutput.h"
#include "logging/LogBook.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <malloc.h>

namespace {

constexpr int WarmUpMs = 3000;
constexpr int MeasureMs = 60000;
constexpr double MB = 1024.0 * 1024.0;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// Rows in a log file as it grows: its lines after the header.
qint64 rowsIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count(QByteArray("\n\0", 2)) - 1;
}

void BM_LoggerCpuPerHour(benchmark::State &state)
{
    const int latencyMs = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        SimProcess sim({QStringLiteral("--latency"), QString::number(latencyMs)});
        if (!sim.running()) {
            state.SkipWithError("k472-sim did not start");
            return;
        }
        const QString output = dir.filePath(QStringLiteral("run.csv"));
        QProcess logger;
        logger.start(builtProgram(QStringLiteral("k472-log")),
                     {QStringLiteral("--host"), QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--interval"),
                      QStringLiteral("0"), QStringLiteral("--output"), output});
        if (!logger.waitForStarted()) {
            state.SkipWithError("k472-log did not start");
            return;
        }
        QThread::msleep(WarmUpMs);
        const qint64 pid = logger.processId();
        const double cpu0 = cpuSeconds(pid);
        const qint64 rows0 = rowsIn(output);
        const double load0 = loadAverage();
        QThread::msleep(MeasureMs);
        const double cpu1 = cpuSeconds(pid);
        const qint64 rows1 = rowsIn(output);
        const double rss = residentMb(pid);
        ::kill(pid_t(pid), SIGTERM);
        logger.waitForFinished(5000);
        if (rows1 <= rows0) {
            state.SkipWithError("k472-log logged nothing");
            return;
        }
        const double seconds = MeasureMs / 1000.0;
        state.counters["cpu_percent_of_one_core"] = 100 * (cpu1 - cpu0) / seconds;
        state.counters["cpu_seconds_per_hour"] = (cpu1 - cpu0) * 3600 / seconds;
        state.counters["readings_per_s"] = double(rows1 - rows0) / seconds;
        state.counters["rss_mb"] = rss;
        state.counters["exit_status"] = logger.exitCode();
        state.counters["load_average_1min"] = (load0 + loadAverage()) / 2;
    }
}
BENCHMARK(BM_LoggerCpuPerHour)
    ->ArgName("sim_latency_ms")
    ->Arg(20)
    ->Arg(0)
    ->Apply(threeRuns)
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_LoggerMemory(benchmark::State &state)
{
    const qsizetype readingCount = state.range(0);
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.csv"));
        qint64 now = 0;
        LogBook book([&now] { return now; });
        DisplaySlots readings;
        readings.readingValid[SlotMain] = true;
        readings.readingValid[SlotSub] = true;
        readings.readingValue[SlotSub] = 50.0;
        CsvFileOutput output(path);
        malloc_trim(0);
        const double rss0 = residentMb(QCoreApplication::applicationPid());
        book.startRun(QStringLiteral("Vdc"), QStringLiteral("Hz"));
        if (!output.begin(book.store(), QStringLiteral("ORVELTRON, K472, 0, 1.01"))) {
            state.SkipWithError("the log file cannot be written");
            return;
        }
        double rssAtTenth = 0;
        for (qsizetype i = 0; i < readingCount; ++i) {
            readings.readingValue[SlotMain] = 1.0 + double(i % 10000) * 1e-4;
            book.loggingTick({true, true, &readings, 1000, {}});
            if (!output.append(book.store(), 0)) {
                state.SkipWithError("the log file cannot be written");
                return;
            }
            book.releaseRowsBefore(book.count());
            now += 1000;
            if (i == readingCount / 10)
                rssAtTenth = residentMb(QCoreApplication::applicationPid());
        }
        output.finish();
        const double rss1 = residentMb(QCoreApplication::applicationPid());
        state.counters["readings"] = double(book.count());
        state.counters["rss_growth_mb"] = rss1 - rss0;
        state.counters["rss_growth_last_90_percent_mb"] = rss1 - rssAtTenth;
        state.counters["rss_at_a_tenth_mb"] = rssAtTenth - rss0;
        state.counters["log_kept_in_memory_mb"] = double(book.store().allocatedBytes()) / MB;
        state.counters["file_mb"] = double(QFileInfo(path).size()) / MB;
        state.counters["load_average_1min"] = loadAverage();
    }
}
BENCHMARK(BM_LoggerMemory)
    ->ArgName("readings")
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Apply(threeRuns)
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
