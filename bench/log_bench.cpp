// The data logger's costs: resident memory per reading at ten million readings (store alone, and
// with the table and graph windows holding them), the UI thread's cost per appended reading with
// both windows shown, and the UI thread's longest stall while logging from the simulator at its
// fastest rate with the table window shown, beside the same measurement while not logging.
// Run it on a real (virtual) screen:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb build-bench/bench/k472_log_bench
#include "bench/BenchSupport.h"
#include "gui/ControlForm.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

// CPU time of the calling thread, nanoseconds.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Resident memory of this process, bytes (Linux).
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE));
}

// Big blocks come straight from the system and go back to it when freed, so resident memory
// before and after a run of the benchmark measures that run alone.
void releaseFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    malloc_trim(0);
}

// Reading i of a logged run, a twentieth of a second after the one before: a noisy 1.5 V main
// reading, a 2nd reading valid in two rows of three.
void appendReading(LogBook &book, qsizetype i)
{
    const double noise = double((i * 7919) % 1000) / 1e6;
    book.append({LogCell::number(double(i + 1)), LogCell::number(double(i) * 0.05), LogCell::number(1.5 + noise),
                 i % 3 != 0 ? LogCell::number(50 + noise) : LogCell::dashes()});
}

// The log alone: its rows and its points.
void BM_LogStoreBytesPerReading(benchmark::State &state)
{
    const qsizetype readings = state.range(0);
    for (auto _ : state) {
        releaseFreedMemory();
        const double before = residentBytes();
        auto book = std::make_unique<LogBook>();
        book->startRun(QStringLiteral("Vdc"), QStringLiteral("Hz"));
        for (qsizetype i = 0; i < readings; ++i)
            appendReading(*book, i);
        state.counters["bytes_per_reading"] = (residentBytes() - before) / double(readings);
        book.reset();
    }
    state.SetItemsProcessed(state.iterations() * readings);
}

// The log with its two windows shown: the table's rows and the graph's points, fed in batches.
void BM_LogWithWindowsBytesPerReading(benchmark::State &state)
{
    const qsizetype readings = state.range(0);
    for (auto _ : state) {
        releaseFreedMemory();
        const double before = residentBytes();
        auto book = std::make_unique<LogBook>();
        auto model = std::make_unique<LogTableModel>(book->store());
        auto updater = std::make_unique<LogViewUpdater>(*book, *model);
        auto table = std::make_unique<TLoggerForm>(WindowPlace{0, 0, 440, 600, false});
        auto graph = std::make_unique<TGraphForm>(WindowPlace{450, 0, 1131, 451, false});
        table->setModel(model.get());
        graph->follow(*book, *updater);
        table->show();
        graph->show();
        if (!QTest::qWaitForWindowExposed(table.get()) || !QTest::qWaitForWindowExposed(graph.get()))
            return state.SkipWithError("windows not shown");
        book->startRun(QStringLiteral("Vdc"), QStringLiteral("Hz"));
        for (qsizetype i = 0; i < readings; ++i) {
            appendReading(*book, i);
            if ((i + 1) % 100'000 == 0 || i + 1 == readings) {
                updater->updateNow();
                QApplication::processEvents();
            }
        }
        state.counters["bytes_per_reading"] = (residentBytes() - before) / double(readings);
        state.counters["table_rows"] = double(model->rowCount());
        graph.reset();
        table.reset();
        updater.reset();
        model.reset();
        book.reset();
    }
    state.SetItemsProcessed(state.iterations() * readings);
}

// The UI thread's work per reading with the table window shown (and the graph window shown too,
// or hidden) over a log that already holds range(2) readings: the append, then for each batch the
// table's insertion, the graph's points and the repaint.
void BM_LogAppendUiCost(benchmark::State &state)
{
    const qsizetype batch = state.range(0);
    const bool graphShown = state.range(1) != 0;
    const qsizetype prefilled = state.range(2);
    LogBook book;
    LogTableModel model(book.store());
    LogViewUpdater updater(book, model);
    TLoggerForm table(WindowPlace{0, 0, 440, 600, false});
    TGraphForm graph(WindowPlace{450, 0, 1131, 451, false});
    table.setModel(&model);
    graph.follow(book, updater);
    book.startRun(QStringLiteral("Vdc"), QStringLiteral("Hz"));
    qsizetype i = 0;
    for (; i < prefilled; ++i)
        appendReading(book, i);
    updater.updateNow();
    table.show();
    if (graphShown)
        graph.show();
    if (!QTest::qWaitForWindowExposed(&table) || (graphShown && !QTest::qWaitForWindowExposed(&graph)))
        return state.SkipWithError("windows not shown");
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        for (qsizetype n = 0; n < batch; ++n, ++i)
            appendReading(book, i);
        updater.updateNow();
        QApplication::processEvents(); // the repaint of both windows
    }
    const double readings = double(state.iterations() * batch);
    state.SetItemsProcessed(qint64(readings));
    state.counters["us_per_reading"] = double(clock.nsecsElapsed()) / 1e3 / readings;
}

// Longest gap between turns of the UI thread's event loop over a few seconds of the real program:
// connected to the simulator (no latency: its fastest rate), the table window shown, logging at
// every display tick (interval 0) or not logging at all (the baseline), over a log that already
// holds range(0) readings.
void BM_LoggingStall(benchmark::State &state)
{
    const qsizetype prefilled = state.range(0);
    const bool logging = state.range(1) != 0;
    Simulator sim({});
    if (!sim.start())
        return state.SkipWithError("simulator did not start");
    sim.meter().setMainSource(ReadingSource::steady(1.5));
    QTemporaryDir dir;
    LogBook book;
    ControlFormOptions options{dir.filePath("s.xml"), false, QSize(1920, 1080)};
    options.logBook = &book;
    TControlForm form(options);
    TLoggerForm table(form.loggerPlace());
    TGraphForm graph(form.graphPlace());
    TLoggerSettingsForm loggerSettings;
    form.attachWindows(nullptr, &table, &graph, &loggerSettings);
    // An earlier run without units: the run below continues its log without a question.
    for (qsizetype i = 0; i < prefilled; ++i)
        appendReading(book, i);
    form.show();
    form.ShowLogTable();
    if (!QTest::qWaitForWindowExposed(&table))
        return state.SkipWithError("table not shown");
    setLogInterval(form, loggerSettings, QStringLiteral("0"));
    if (!connectForm(form, Network, {}, sim.tcpPort()) || !QTest::qWaitFor([&] { return showsVdcReading(form); }, 5000))
        return state.SkipWithError("no readings");
    if (logging)
        form.RunStopButtonClick();

    for (auto _ : state) {
        const qsizetype rowsBefore = book.count();
        QElapsedTimer clock;
        clock.start();
        // Wall time between beats, and the UI thread's own CPU time between them: on a busy
        // machine the first also counts the time other processes had the core.
        qint64 last = 0, lastCpu = 0, longest = 0, longestCpu = 0, over20 = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            const qint64 gap = now - last - 1'000'000;
            longest = std::max(longest, gap);
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            over20 += gap > 20'000'000;
            last = now;
            lastCpu = cpu;
        });
        beat.start();
        last = clock.nsecsElapsed();
        lastCpu = threadCpuNs();
        QTest::qWait(5000);
        beat.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["longest_stall_ms"] = double(longest) / 1e6;
        state.counters["longest_stall_cpu_ms"] = double(longestCpu) / 1e6;
        state.counters["stalls_over_20ms"] = double(over20);
        state.counters["readings_logged_per_s"] = double(book.count() - rowsBefore) / 5.0;
    }
    if (logging)
        form.RunStopButtonClick();
    form.Disconnect();
    if (!QTest::qWaitFor([&] { return form.connectionState() == Disconnected && linkThreadGone(form); }, 5000))
        state.SkipWithError("did not disconnect");
}

} // namespace

BENCHMARK(BM_LogStoreBytesPerReading)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_LogWithWindowsBytesPerReading)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_LogAppendUiCost)
    ->ArgsProduct({{1, 25, 1000}, {0, 1}, {1'000'000}})
    ->Args({1, 0, 10'000'000})
    ->Args({1, 1, 10'000'000})
    ->ArgNames({"batch", "graph_shown", "logged"})
    ->Unit(benchmark::kMicrosecond)
    ->Apply(threeRuns);
// Pairs: not logging (the baseline) and logging, over an empty log and over ten million readings.
BENCHMARK(BM_LoggingStall)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({10'000'000, 0})
    ->Args({10'000'000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(threeRuns);
