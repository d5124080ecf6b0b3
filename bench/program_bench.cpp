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

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.readAllStandardOutput();
}

// A settings file that points the program at the simulator.
bool writeSettings(const QString &path, quint16 port)
{
    const QString text = QStringLiteral("<?xml version='1.0' encoding='utf-16'?>\r\n<settings>\r\n  <interface>\r\n"
                                        "    <Connection>2</Connection>\r\n    <strTCPHost>127.0.0.1</strTCPHost>\r\n"
                                        "    <iTCPPort>%1</iTCPPort>\r\n  </interface>\r\n</settings>\r\n")
                             .arg(port);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("\xff\xfe");
    f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return true;
}

QString xdotool(const QStringList &arguments)
{
    return QString::fromLatin1(runTool(QStringLiteral("xdotool"), arguments));
}

// The program's main window once it shows; "" when it did not appear.
QString findWindow(qint64 pid)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                        QString::number(pid), QStringLiteral("--name"), QStringLiteral("K472-PC Link")})
                                   .section(QLatin1Char('\n'), 0, 0)
                                   .trimmed();
        if (!window.isEmpty())
            return window;
        QThread::msleep(100);
    }
    return {};
}

void clickPowerKey(const QString &window)
{
    QThread::msleep(1000); // the window takes input once it has settled
    int height = 0;
    for (const QString &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("HEIGHT=")))
            height = line.mid(7).toInt();
    // The panel is 357 pixels high below the menu bar; the power key's centre is at 58,143.
    const int menuBar = height - 357;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("58"), QString::number(143 + menuBar),
             QStringLiteral("click"), QStringLiteral("1")});
    // The pointer leaves the window, so no hover hint changes the status line while measuring.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
}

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
        if (!sim.running() || !writeSettings(settings, sim.port())) {
            state.SkipWithError("k472-sim did not start");
            return;
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(builtProgram(QStringLiteral("k472-link")), {QStringLiteral("--settings"), settings});
        const QString window = program.waitForStarted() ? findWindow(program.processId()) : QString();
        if (window.isEmpty()) {
            state.SkipWithError("the program's window did not appear");
            return;
        }
        if (connect) {
            clickPowerKey(window);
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
