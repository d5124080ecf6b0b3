// The live panel's costs: one display tick, poll cycles on a 9600-baud line, CPU use while polling.
#include "acquisition/HandOver.h"
#include "common/ConnectionTypes.h"
#include "app/ControlForm.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// One tick that takes a new main and second reading and a changed mode: parse, format, bargraph, LEDs.
void BM_DisplayTickWithNewReading(benchmark::State &state)
{
    QTemporaryDir dir;
    TControlForm form({dir.filePath("s.xml"), false, QSize(1920, 1080)});
    form.SetConnectionState(Connected);
    int i = 0;
    for (auto _ : state) {
        form.Link->postMainReply(QStringLiteral("%1e+00 VDC").arg(1.0 + (i % 100) * 0.01, 0, 'f', 5));
        form.Link->postSecondReply(QStringLiteral("5.00%1e+01 HZ").arg(i % 10));
        form.Link->postModeReply((i % 2) ? QStringLiteral("VDC,10V,AUTO") : QStringLiteral("VDC,10V,FIXED"));
        form.UpdateTimerTimer();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayTickWithNewReading)->Unit(benchmark::kMicrosecond);

// Poll cycles (READ?, READ2?, MODE?) through the real link thread on the paced pseudo-terminal.
void BM_PollCyclesPacedSerial(benchmark::State &state)
{
    Simulator::Options options;
    options.tcp = false;
    options.pty = true;
    options.pacedSerial = true;
    options.meter.latencyMs = 0; // the wire alone
    Simulator sim(options);
    sim.start();
    sim.meter().setMainSource(ReadingSource::steady(1.5));
    QTemporaryDir dir;
    TControlForm form({dir.filePath("s.xml"), false, QSize(1920, 1080)});
    form.Connection.ConnectionKind = Serial;
    form.Connection.strCOMPort = sim.ptyPath();
    form.Connect();
    if (!QTest::qWaitFor([&] { return form.ConnectionState == Connected; }, 10000)) {
        state.SkipWithError("not connected");
        return;
    }
    // Bytes of one cycle both ways: READ? LF, "1.50000e+00 VDC" CR LF, READ2? LF, "RANGE" CR LF, MODE? LF, "VDC,10V,AUTO" CR LF.
    const double cycleBytes = 6 + 17 + 7 + 7 + 6 + 14;
    for (auto _ : state) {
        const auto modeTimes = [&] {
            QList<qint64> times;
            for (const TraceEntry &e : sim.trace().entries())
                if (e.line == QLatin1String("MODE?"))
                    times << e.ms;
            return times;
        };
        if (!QTest::qWaitFor([&] { return modeTimes().size() >= 65; }, 20000)) {
            state.SkipWithError("too few cycles");
            return;
        }
        const QList<qint64> times = modeTimes();
        const double seconds = (times[64] - times[4]) / 1000.0;
        state.counters["cycles_per_s"] = 60 / seconds;
        state.counters["wire_limit_per_s"] = 960.0 / cycleBytes;
        state.counters["ratio"] = (60 / seconds) / (960.0 / cycleBytes);
    }
}
BENCHMARK(BM_PollCyclesPacedSerial)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The program's CPU while polling a meter (a separate k472-sim process) that answers readings in 20 ms.
void BM_CpuWhilePolling(benchmark::State &state)
{
    QProcess simProcess;
    simProcess.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../k472-sim"),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--latency"), QStringLiteral("20")});
    if (!simProcess.waitForReadyRead(5000)) {
        state.SkipWithError("k472-sim did not start");
        return;
    }
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral(R"(TCP 127\.0\.0\.1:(\d+))")).match(QString::fromLatin1(simProcess.readLine()));
    QTemporaryDir dir;
    TControlForm form({dir.filePath("s.xml"), false, QSize(1920, 1080)});
    form.Connection.ConnectionKind = Network;
    form.Connection.strTCPHost = QStringLiteral("127.0.0.1");
    form.Connection.iTCPPort = port.captured(1).toInt();
    form.Connect();
    if (!QTest::qWaitFor([&] { return form.ConnectionState == Connected; }, 5000)) {
        state.SkipWithError("not connected");
        return;
    }
    QTest::qWait(1000);
    for (auto _ : state) {
        const std::clock_t cpuStart = std::clock();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(10000);
        const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        state.counters["cpu_percent_of_one_core"] = 100 * cpuSeconds / (wall.elapsed() / 1000.0);
    }
    simProcess.kill();
    simProcess.waitForFinished();
}
BENCHMARK(BM_CpuWhilePolling)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
