// The soak: the program logging at the simulator's fastest rate, for a long time, with both log
// windows shown (run under Xvfb by scripts/bench). The real path: the main window connected over
// loopback TCP to a k472-sim program that answers at once, the logging interval at its minimum (a
// reading at every display tick that brings one), the table and graph windows shown.
//
// A display tick comes at most every 50 ms, so the program logs at most 20 readings a second and a
// million readings take about 14 hours. A run therefore first fills the log with 1,000,000 readings
// through the logger's own append (the step a display tick takes, as an earlier run), the windows
// following in batches as they do live; then it connects and measures, one after the other:
//   - idle: connected and polling, not logging (the baseline), BaselineMs;
//   - logging: the run continuing that log live, LiveMs.
// Figures: resident memory growth beside the log's own bytes (LogStore::allocatedBytes) and the
// graph's copy of the points (16 bytes each), the longest stall of the UI thread (a 5 ms timer's
// lateness) in each phase with the most processor time the UI thread itself used between two turns
// of its loop (its own share of a stall on a busy machine), readings logged live, and the bytes
// written to standard error.
#include "gui/ControlForm.h"
#include "bench/BenchSupport.h"
#include "common/ConnectionTypes.h"
#include "gui/GraphForm.h"
#include "gui/LogSeries.h"
#include "logging/LogViewUpdater.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/LogBook.h"
#include "tests/StallProbe.h"

#include <QApplication>
#include <QTemporaryFile>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr qsizetype Prefilled = 1'000'000;
constexpr qsizetype PrefillBatch = 10'000;
constexpr int BaselineMs = 30'000;
constexpr int LiveMs = 60'000;
constexpr double MB = 1024.0 * 1024.0;

double residentBytes()
{
    return residentMb(QCoreApplication::applicationPid()) * MB;
}

// Standard error of this process goes to a file while this object lives.
class StderrCapture {
public:
    StderrCapture()
    {
        if (!file_.open())
            return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // What was written so far; standard error goes back to where it went.
    QByteArray take()
    {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

// The graph's points, as the log book keeps them for it and for the statistics.
double graphPointBytes(const LogBook &book)
{
    return double(book.points().main.allocatedBytes() + book.points().second.allocatedBytes());
}

void BM_SoakLogging(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return state.SkipWithError("needs an X display: scripts/bench runs one under Xvfb");
    // Big blocks come straight from the system, so resident memory shows what is in use.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    for (auto _ : state) {
        StderrCapture stderrCapture;
        QTemporaryDir dir;
        SimProcess sim({QStringLiteral("--latency"), QStringLiteral("0")});
        if (!sim.running())
            return state.SkipWithError("k472-sim did not start");
        LogBook book;
        std::unique_ptr<TControlForm> form = shownForm(dir, &book);
        if (!form)
            return state.SkipWithError("window not shown");
        TLoggerForm table(form->loggerPlace());
        TGraphForm graph(form->graphPlace());
        TLoggerSettingsForm loggerSettings;
        form->attachWindows(nullptr, &table, &graph, &loggerSettings);
        setLogInterval(*form, loggerSettings, QStringLiteral("0"));
        form->ShowLogTable();
        form->ShowGraphButtonDblClick();
        if (!QTest::qWaitForWindowExposed(&table) || !QTest::qWaitForWindowExposed(&graph))
            return state.SkipWithError("log windows not shown");
        QTest::qWait(500);
        malloc_trim(0);
        const double rssStart = residentBytes();
        const double logStart = double(book.store().allocatedBytes());

        // An earlier run in the meter's units (main Vdc, the second display off).
        book.startRun(QStringLiteral("Vdc"), QString());
        for (qsizetype i = 0; i < Prefilled; ++i) {
            const double noise = double((i * 7919) % 1000) / 1e6;
            book.append({LogCell::number(double(i + 1)), LogCell::number(double(i) * 0.05), LogCell::number(1.234 + noise),
                         LogCell::dashes()});
            if ((i + 1) % PrefillBatch == 0)
                QApplication::processEvents();
        }
        book.stopRun();
        QTest::qWait(500);

        if (!connectForm(*form, Network, {}, sim.port()) || !QTest::qWaitFor([&] { return showsVdcReading(*form); }, 5000))
            return state.SkipWithError("no readings from the simulator");
        StallProbe probe;
        probe.start();
        QTest::qWait(BaselineMs);
        probe.stop();
        const double idleStall = probe.longestMs();
        const double idleBusy = probe.longestBusyMs();

        malloc_trim(0);
        const double rssBeforeLive = residentBytes();
        const double logBeforeLive = double(book.store().allocatedBytes());
        const double graphBeforeLive = graphPointBytes(book);
        const qsizetype rowsBeforeLive = book.count();
        form->RunStopButtonClick();
        if (!book.running())
            return state.SkipWithError("the run did not start");
        probe.start();
        QTest::qWait(LiveMs);
        probe.stop();
        const qsizetype liveReadings = book.count() - rowsBeforeLive;
        QTest::qWait(2 * LogViewUpdater::IntervalMs); // the windows take the last batch
        malloc_trim(0);
        const double rssEnd = residentBytes();
        const double logEnd = double(book.store().allocatedBytes());
        const double graphEnd = graphPointBytes(book);

        form->RunStopButtonClick();
        form->Disconnect();
        const bool closed = QTest::qWaitFor([&] { return form->connectionState() == Disconnected && linkThreadGone(*form); }, 5000);
        const QByteArray errors = stderrCapture.take();
        if (!closed)
            return state.SkipWithError("did not disconnect");

        state.counters["log_readings"] = double(book.count());
        state.counters["live_readings_per_s"] = double(liveReadings) * 1000 / LiveMs;
        state.counters["rss_growth_mb"] = (rssEnd - rssStart) / MB;
        state.counters["log_mb"] = (logEnd - logStart) / MB;
        state.counters["graph_points_mb"] = graphEnd / MB;
        state.counters["rss_beyond_log_and_points_mb"] = (rssEnd - rssStart - (logEnd - logStart) - graphEnd) / MB;
        state.counters["live_rss_growth_kb"] = (rssEnd - rssBeforeLive) / 1024;
        state.counters["live_log_and_points_kb"] = (logEnd - logBeforeLive + graphEnd - graphBeforeLive) / 1024;
        state.counters["idle_longest_stall_ms"] = idleStall;
        state.counters["logging_longest_stall_ms"] = probe.longestMs();
        state.counters["idle_longest_busy_ms"] = idleBusy;
        state.counters["logging_longest_busy_ms"] = probe.longestBusyMs();
        state.counters["stderr_bytes"] = double(errors.size());
        if (!errors.isEmpty())
            state.SetLabel(QString::fromLocal8Bit(errors).section(QLatin1Char('\n'), 0, 0).toStdString());
    }
}
BENCHMARK(BM_SoakLogging)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
