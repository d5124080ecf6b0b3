// The program as users run it: k472-link with its window shown (run under Xvfb by scripts/bench),
// polling a separate k472-sim process over loopback TCP. CPU comes from /proc, per thread.
#include "bench/BenchSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int WarmUpMs = 2000;
constexpr int MeasureMs = 10000;

// CPU of the whole program and of its UI (main) thread over MeasureMs, as % of one core.
void measureProgram(benchmark::State &state, bool connect, int latencyMs)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display: scripts/bench runs one under Xvfb");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString tracePath = dir.filePath(QStringLiteral("trace.txt"));
        SimProcess sim({QStringLiteral("--latency"), QString::number(latencyMs), QStringLiteral("--trace"), tracePath});
        const QString settings = dir.filePath(QStringLiteral("settings.xml"));
        if (!sim.running() || !Program::writeSettings(settings, sim.port())) {
            state.SkipWithError("k472-sim did not start");
            return;
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(builtProgram(QStringLiteral("k472-link")), {QStringLiteral("--settings"), settings});
        const QString window = program.waitForStarted() ? Program::findWindow(program.processId(), QStringLiteral("K472-PC Link"))
                                                        : QString();
        if (window.isEmpty()) {
            state.SkipWithError("the program's window did not appear");
            return;
        }
        if (connect) {
            QThread::msleep(1000); // the window takes input once it has settled
            Program::clickPanel(window, Program::PowerKey);
            for (int i = 0; i < 100 && lineCount(tracePath) < 10; ++i)
                QThread::msleep(100);
            if (lineCount(tracePath) < 10) {
                state.SkipWithError("the program did not connect");
                return;
            }
        }
        QThread::msleep(WarmUpMs);

        const qint64 pid = program.processId();
        const double cpu0 = cpuSeconds(pid), ui0 = threadCpuSeconds(pid, pid), link0 = namedThreadsCpuSeconds(pid, "Updater");
        const qint64 lines0 = lineCount(tracePath);
        const double rss0 = residentMb(sim.pid());
        QThread::msleep(MeasureMs);
        const double cpu1 = cpuSeconds(pid), ui1 = threadCpuSeconds(pid, pid), link1 = namedThreadsCpuSeconds(pid, "Updater");
        const qint64 lines1 = lineCount(tracePath);
        const double rss1 = residentMb(sim.pid());
        program.kill();
        program.waitForFinished();

        const double seconds = MeasureMs / 1000.0;
        state.counters["cpu_percent_of_one_core"] = 100 * (cpu1 - cpu0) / seconds;
        state.counters["ui_thread_percent"] = 100 * (ui1 - ui0) / seconds;
        state.counters["link_thread_percent"] = 100 * (link1 - link0) / seconds;
        state.counters["exchanges_per_s"] = (lines1 - lines0) / seconds;
        state.counters["sim_rss_mb"] = rss1;
        state.counters["sim_rss_growth_mb_per_min"] = (rss1 - rss0) * 60 / seconds;
        reportLoad(state);
    }
}

// The window open, not connected: what the program costs doing nothing.
void BM_ProgramCpuIdle(benchmark::State &state)
{
    measureProgram(state, false, 0);
}
BENCHMARK(BM_ProgramCpuIdle)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

// Connected to a meter that takes the given time per reading (0: answers at once).
void BM_ProgramCpuPolling(benchmark::State &state)
{
    measureProgram(state, true, int(state.range(0)));
}
BENCHMARK(BM_ProgramCpuPolling)
    ->ArgName("sim_latency_ms")
    ->Arg(20)
    ->Arg(0)
    ->Apply(threeRuns)
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
