// The data logger at the sizes bench users reach: resident memory per reading at ten million
// readings (the log alone, and with the table and graph windows shown), the window thread's cost per
// appended reading with both windows shown and following, the longest stall while appending across
// the point where containers that double would grow, the table's answers to the user at ten million
// rows, and the window's longest stall while logging from the simulator beside the same
// window not logging. scripts/bench runs it under Xvfb; scripts/bench --counts counts the
// instructions per appended reading under callgrind.
#include "bench/BenchSupport.h"
#include "gui/ControlForm.h"
#include "gui/GraphForm.h"
#include "gui/LogTableView.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"
#include "sim/Simulator.h"
#include "tests/PaintCounter.h"
#include "tests/StallProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

const qsizetype Million = benchSize(1'000'000, 10'000);
const qsizetype TenMillion = benchSize(10'000'000, 100'000);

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

// The display's readings at reading i of a run: a noisy 1.5 V main reading and a 50 Hz 2nd reading, both valid.
DisplaySlots readingsAt(qsizetype i)
{
    const double noise = double((i * 7919) % 1000) / 1e6;
    DisplaySlots display;
    display.readingValid[SlotMain] = display.readingValid[SlotSub] = true;
    display.readingValue[SlotMain] = 1.5 + noise;
    display.readingValue[SlotSub] = 50 + noise;
    return display;
}

// Reading i as the display tick logs it, the run's clock at its due time.
void logReading(LogBook &book, qsizetype i)
{
    const DisplaySlots display = readingsAt(i);
    book.loggingTick({true, true, &display, 0, QString()});
}

// Reading i of an earlier run, appended as it is: a twentieth of a second after the one before.
void appendReading(LogBook &book, qsizetype i)
{
    const DisplaySlots display = readingsAt(i);
    book.append({LogCell::number(double(i + 1)), LogCell::number(double(i * 5) / 100), LogCell::number(display.readingValue[SlotMain]),
                 LogCell::number(display.readingValue[SlotSub])});
}

// Lets the event loop run until the widget has been painted (at most a few seconds).
bool paintedAfter(const PaintCounter &paints, QWidget *widget, int before)
{
    QElapsedTimer clock;
    clock.start();
    while (paints[widget] == before && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents);
    return paints[widget] != before;
}

// The log with its table and graph windows, wired as the program wires them: the updater brings the
// table up to the log in batches and the graph takes each batch. Readings come 50 ms apart on the
// run's clock, as at the fastest logging rate (ten million of them span almost six days).
struct LogWindows {
    qint64 clockMs = 0;
    LogBook book{[this] { return clockMs; }};
    LogTableModel model{book.store()};
    LogViewUpdater updater{book, model};
    TLoggerForm table{WindowPlace{0, 0, 440, 600, false}};
    TGraphForm graph{WindowPlace{450, 0, 1131, 451, false}};
    qsizetype readings = 0;

    LogWindows()
    {
        table.setModel(&model);
        graph.follow(book, updater);
        book.startRun(QStringLiteral("Vdc"), QStringLiteral("Hz"));
    }

    LogTableView *grid() const { return table.findChild<LogTableView *>(QStringLiteral("LogGrid")); }

    void append(qsizetype count)
    {
        for (const qsizetype end = readings + count; readings < end; ++readings) {
            logReading(book, readings);
            clockMs += 50;
        }
    }

    // One reading, as the fastest logging rate gives it: a batch of its own, both windows repainted.
    void appendOneAndPaint()
    {
        append(1);
        updater.updateNow();
        QApplication::processEvents();
    }

    bool show(bool withGraph)
    {
        table.show();
        if (withGraph)
            graph.show();
        const bool shown = QTest::qWaitForWindowExposed(&table) && (!withGraph || QTest::qWaitForWindowExposed(&graph));
        QApplication::processEvents();
        return shown;
    }

    bool lastRowInView() const
    {
        const LogTableView *view = grid();
        const int bottom = view->rowAt(view->viewport()->height() - 1);
        return bottom < 0 ? view->rowAt(0) >= 0 : bottom == view->model()->rowCount() - 1;
    }
};

// The log alone.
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
    reportLoad(state);
}

// The log with both windows shown, the second display on in every row: the table and the graph
// following the log in batches of 100,000 readings.
void BM_LogWithWindowsBytesPerReading(benchmark::State &state)
{
    const qsizetype readings = state.range(0);
    for (auto _ : state) {
        releaseFreedMemory();
        const double before = residentBytes();
        auto windows = std::make_unique<LogWindows>();
        if (!windows->show(true))
            return state.SkipWithError("windows not shown");
        while (windows->readings < readings) {
            windows->append(std::min<qsizetype>(100'000, readings - windows->readings));
            windows->updater.updateNow();
            QApplication::processEvents();
        }
        state.counters["bytes_per_reading"] = (residentBytes() - before) / double(readings);
        state.counters["table_rows"] = double(windows->model.rowCount());
        windows.reset();
    }
    state.SetItemsProcessed(state.iterations() * readings);
    reportLoad(state);
}

// The window thread's work per reading over a log that already holds range(0) readings, both
// windows shown and following the newest reading, one reading per batch (what the fastest logging
// rate gives): the reading into the log, the table and graph brought up to it, their repaint.
// update_cpu_us: the first part (the thread's CPU); paint_cpu_us: the repaint. After them the same
// with the table scrolled away from the newest reading.
void BM_LogAppendUiCost(benchmark::State &state)
{
    LogWindows windows;
    windows.append(state.range(0));
    windows.updater.updateNow();
    if (!windows.show(true))
        return state.SkipWithError("windows not shown");
    // How often each window paints: the graph only when a reading shows, the table each new row.
    PaintCounter paints;
    QWidget *plot = windows.graph.findChild<QWidget *>(QStringLiteral("Graph"));
    paints.watch(plot);
    paints.watch(windows.grid()->viewport());
    QElapsedTimer clock;
    qint64 updateNs = 0, paintNs = 0;
    {
        const InstructionCount counted;
        clock.start();
        for (auto _ : state) {
            const qint64 start = threadCpuNs();
            windows.append(1);
            windows.updater.updateNow();
            const qint64 updated = threadCpuNs();
            QApplication::processEvents(); // the repaint of both windows
            paintNs += threadCpuNs() - updated;
            updateNs += updated - start;
        }
    }
    const double readings = double(state.iterations());
    if (!windows.lastRowInView())
        return state.SkipWithError("the table did not follow the newest reading");
    const double usPerReading = double(clock.nsecsElapsed()) / 1e3 / readings;
    // Beside it, the same readings with the table scrolled to its top, so that it does not follow:
    // what following (the viewport moved up a row, the new row drawn) adds.
    LogTableView *view = windows.grid();
    view->scrollToTop();
    QApplication::processEvents();
    const qsizetype still = std::min<qsizetype>(state.iterations(), 2000);
    clock.restart();
    qint64 stillCpuNs = threadCpuNs();
    for (qsizetype i = 0; i < still; ++i) {
        windows.appendOneAndPaint();
    }
    stillCpuNs = threadCpuNs() - stillCpuNs;
    if (view->rowAt(0) != 0)
        return state.SkipWithError("the table scrolled away from its top");
    state.SetItemsProcessed(state.iterations());
    state.counters["us_per_reading"] = usPerReading;
    state.counters["not_following_us_per_reading"] = double(clock.nsecsElapsed()) / 1e3 / double(still);
    state.counters["not_following_cpu_us"] = double(stillCpuNs) / 1e3 / double(still);
    state.counters["table_viewport_px"] = double(view->viewport()->width() * view->viewport()->height());
    state.counters["update_cpu_us"] = double(updateNs) / 1e3 / readings;
    state.counters["paint_cpu_us"] = double(paintNs) / 1e3 / readings;
    state.counters["graph_paints_per_reading"] = double(paints[plot]) / readings;
    state.counters["table_paints_per_reading"] = double(paints[windows.grid()->viewport()]) / readings;
    reportLoad(state);
}

// The window thread's longest stall while readings are appended one at a time across 2^23 readings
// logged (the point near ten million where a container that doubles as the log grows would copy
// itself: the graph's points and their block figures, the store's list of chunks), both windows
// shown and following: the longest of the readings from 500 before it to 500 after it, each from
// the reading into the log until both windows have repainted (and the thread's own CPU time in that
// reading). Beside it the window idle over the same log for as long: its event loop's longest
// stall.
void BM_AppendGrowthStall(benchmark::State &state)
{
    const qsizetype growth = qsizetype(1) << benchSize(23, 16);
    constexpr qsizetype Around = 500, WarmUp = 100;
    for (auto _ : state) {
        auto windows = std::make_unique<LogWindows>();
        windows->append(growth - Around - WarmUp);
        windows->updater.updateNow();
        if (!windows->show(true))
            return state.SkipWithError("windows not shown");
        // The first readings after the windows show, not measured: their first paints.
        for (qsizetype i = 0; i < WarmUp; ++i) {
            windows->appendOneAndPaint();
        }
        QElapsedTimer phase;
        phase.start();
        qint64 longest = 0, longestCpu = 0;
        while (windows->readings < growth + Around) {
            QElapsedTimer clock;
            clock.start();
            const qint64 cpu = threadCpuNs();
            windows->appendOneAndPaint();
            longest = std::max(longest, clock.nsecsElapsed());
            longestCpu = std::max(longestCpu, threadCpuNs() - cpu);
        }
        const int appendingMs = int(phase.elapsed());
        if (!windows->lastRowInView())
            return state.SkipWithError("the table did not follow the newest reading");
        StallProbe idle;
        idle.start();
        QTest::qWait(std::max(appendingMs, 1000));
        idle.stop();
        reportStall(state, "longest_append_ms", double(longest) / 1e6);
        state.counters["longest_append_cpu_ms"] = double(longestCpu) / 1e6;
        reportStall(state, "idle_longest_stall_ms", idle.longestMs());
        state.counters["readings_logged"] = double(windows->readings);
        windows.reset();
    }
}

// The table window over range(0) rows answering the user, each from the action until the table is
// painted: Ctrl+End to the last row (and Ctrl+Home back), the ID column dragged to the end (and
// back), the window made larger (and back). The longest of ten of each.
void BM_LogTableAnswers(benchmark::State &state)
{
    LogWindows windows;
    windows.append(state.range(0));
    windows.updater.updateNow();
    if (!windows.show(false))
        return state.SkipWithError("table not shown");
    LogTableView *grid = windows.grid();
    QWidget *painted = grid->viewport();
    PaintCounter paints;
    paints.watch(painted);
    grid->setFocus();
    double longest[3] = {};
    const auto answer = [&](int which, const std::function<void()> &action) {
        const int before = paints[painted];
        QElapsedTimer clock;
        clock.start();
        action();
        const bool done = paintedAfter(paints, painted, before);
        longest[which] = std::max(longest[which], double(clock.nsecsElapsed()) / 1e6);
        return done;
    };
    const QSize size = windows.table.size();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const bool answered = answer(0, [&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); })
                && answer(0, [&] { QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier); })
                && answer(1, [&] { grid->horizontalHeader()->moveSection(0, 3); })
                && answer(1, [&] { grid->horizontalHeader()->moveSection(3, 0); })
                && answer(2, [&] { windows.table.resize(size + QSize(200, 300)); }) && answer(2, [&] { windows.table.resize(size); });
            if (!answered)
                return state.SkipWithError("the table was not painted");
        }
    }
    state.counters["rows"] = double(grid->model()->rowCount());
    state.counters["scroll_to_end_ms"] = longest[0];
    state.counters["move_column_ms"] = longest[1];
    state.counters["resize_window_ms"] = longest[2];
    reportLoad(state);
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
        reportStall(state, "longest_stall_ms", double(longest) / 1e6);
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

// Counted once under callgrind (the count does not vary from run to run), else three runs.
void countedOnceOrThreeRuns(benchmark::internal::Benchmark *b)
{
    if (benchMode() == BenchMode::Counts)
        b->Iterations(200)->Repetitions(1);
    else
        threeRuns(b);
}

} // namespace

BENCHMARK(BM_LogStoreBytesPerReading)->Arg(TenMillion)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_LogWithWindowsBytesPerReading)->Arg(TenMillion)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_LogAppendUiCost)
    ->Arg(Million)
    ->Arg(TenMillion)
    ->ArgName("logged")
    ->Unit(benchmark::kMicrosecond)
    ->Apply(countedOnceOrThreeRuns);
BENCHMARK(BM_AppendGrowthStall)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_LogTableAnswers)->Arg(TenMillion)->ArgName("rows")->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
// Pairs: not logging (the baseline) and logging, over an empty log and over ten million readings.
BENCHMARK(BM_LoggingStall)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({TenMillion, 0})
    ->Args({TenMillion, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(threeRuns);
