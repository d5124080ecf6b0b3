// The log's files as users meet them, run under Xvfb by scripts/bench (scripts/bench-pandas installs
// pandas for the comparisons): the export beside pandas' writer; the import from the File menu with
// the windows shown, from the chosen file until both windows have drawn the imported log, beside
// pandas' reader told the column types, taken in turn, with the window's longest stall during the
// import beside the same window idle just before; the parse of a million-record meter log of distinct
// values and the bytes each record then holds; its download from the simulator, the windows shown,
// with the window's longest stall beside idle; and a logged reading with the crash journal on and off.
#include "bench/BenchSupport.h"

#include "gui/ControlForm.h"
#include "gui/FileDialog.h"
#include "gui/GraphForm.h"
#include "gui/MessageBox.h"
#include "gui/LogTableView.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/CsvExport.h"
#include "logging/CsvImport.h"
#include "logging/LogBook.h"
#include "logging/MeterLogParser.h"
#include "sim/MeterLog.h"
#include "sim/Simulator.h"
#include "tests/StallProbe.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <QMap>
#include <functional>
#include <optional>

namespace {

const qsizetype Million = benchSize(1'000'000, 20'000);
const qsizetype TenMillion = benchSize(10'000'000, 100'000);
const QString Idn = QStringLiteral("ORVELTRON, K472, 0, 1.01");

// A logged run of `rows` readings 0.25 s apart: a noisy 1.5 V main reading, a 50 Hz 2nd reading
// valid in two rows of three.
LogStore loggedRun(qsizetype rows)
{
    LogStore log;
    log.setUnitHeaders(QStringLiteral("Vdc"), QStringLiteral("Hz"));
    for (qsizetype i = 0; i < rows; ++i) {
        const double noise = double((i * 7919) % 1000) / 1e4;
        log.appendRow({LogCell::number(double(i + 1)), LogCell::number(double(i) * 0.25), LogCell::number(1.5 + noise),
                       i % 3 ? LogCell::number(50 + noise) : LogCell::dashes()});
    }
    return log;
}

// Seconds pandas' C engine takes for the step ("read" the file, or "write" to out what it read),
// timed inside Python; nothing when pandas is not installed.
std::optional<double> pandasSeconds(const QString &step, const QString &file, const QString &out = {})
{
    // The system's Python, where python3-pandas installs (a user's own Python may come first on PATH).
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(K472_PANDAS_SCRIPT), step, file, out});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double seconds = python.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
}

void reportPair(benchmark::State &state, double ours, std::optional<double> pandas)
{
    state.SetIterationTime(ours);
    state.counters["ours_s"] = ours;
    if (pandas) {
        state.counters["pandas_s"] = *pandas;
        state.counters["pandas_over_ours"] = *pandas / ours;
    } else {
        state.SetLabel("pandas not installed: scripts/bench-pandas");
    }
}

// Writing the log file as the export does (through QSaveFile, the previous file kept as the
// backup), then pandas writing the same table, in each iteration.
void BM_FilesExportAgainstPandas(benchmark::State &state)
{
    const LogStore log = loggedRun(Million);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QString error = exportCsvFile(path, log, Idn, NaturalColumnOrder);
        const double ours = double(clock.nsecsElapsed()) / 1e9;
        if (!error.isEmpty())
            return state.SkipWithError(error.toStdString().c_str());
        reportPair(state, ours, pandasSeconds(QStringLiteral("write"), path, dir.filePath(QStringLiteral("pandas.csv"))));
    }
    state.SetItemsProcessed(state.iterations() * Million);
    reportLoad(state);
}

// The main window, its table and graph windows, all shown.
struct ShownProgram {
    QTemporaryDir dir;
    LogBook book;
    std::shared_ptr<HandOver> link = std::make_shared<HandOver>();
    TControlForm form{options()};
    TLoggerForm table{form.loggerPlace()};
    TGraphForm graph{form.graphPlace()};
    TLoggerSettingsForm loggerSettings;

    ControlFormOptions options()
    {
        ControlFormOptions o{dir.filePath(QStringLiteral("s.xml")), false, QSize(1920, 1080)};
        o.logBook = &book;
        o.handOver = link;
        return o;
    }

    bool show()
    {
        form.attachWindows(nullptr, &table, &graph, &loggerSettings);
        form.show();
        form.ShowLogTable();
        graph.show();
        return QTest::qWaitForWindowExposed(&form) && QTest::qWaitForWindowExposed(&table) && QTest::qWaitForWindowExposed(&graph);
    }

    QAction *action(const char *name) { return form.findChild<QAction *>(QLatin1String(name)); }
    LogTableView *grid() { return table.findChild<LogTableView *>(QStringLiteral("LogGrid")); }
    QWidget *plot() { return graph.findChild<QWidget *>(QStringLiteral("Graph")); }
};

// A log taking the log's place by a user's action, timed from the action until both windows have
// drawn it: when the table's rows were replaced, and the first paint of each window after that.
class Replacement : public QObject {
public:
    explicit Replacement(ShownProgram &program) : program_(program)
    {
        program.grid()->viewport()->installEventFilter(this);
        program.plot()->installEventFilter(this);
        connect(program.grid()->model(), &QAbstractItemModel::modelReset, this, [this] {
            if (program_.grid()->model()->rowCount() > 0)
                replaced_ = clock_.nsecsElapsed();
        });
    }

    // Runs the action and waits until both windows show a log of `rows` rows; false after timeoutMs.
    // The thread sleeps until something happens, as in the program's own event loop: a wait that
    // spins would take a processor from the work it waits for.
    bool run(const std::function<void()> &action, qsizetype rows, int timeoutMs)
    {
        replaced_ = -1;
        painted_.clear();
        QTimer wake;
        wake.start(20);
        clock_.start();
        action();
        while (clock_.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (replaced_ >= 0 && program_.grid()->model()->rowCount() == rows && painted_.size() == 2)
                return true;
        }
        return false;
    }
    // From the action until both windows had drawn the log, seconds.
    double seconds() const { return double(shownAt()) / 1e9; }
    // From the rows' replacement until both windows had drawn them, milliseconds.
    double paintAfterReplaceMs() const { return double(shownAt() - replaced_) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && replaced_ >= 0 && !painted_.contains(watched))
            painted_.insert(watched, clock_.nsecsElapsed());
        return false;
    }

private:
    qint64 shownAt() const { return std::max(painted_.first(), painted_.last()); }

    ShownProgram &program_;
    QElapsedTimer clock_;
    qint64 replaced_ = -1;
    QMap<QObject *, qint64> painted_;
};

// Longest stall of the window's event loop over some milliseconds of doing nothing, the thread
// waiting in its event loop as in the program (QTest::qWait sleeps 10 ms at a time between events).
double idleStallMs(int ms)
{
    StallProbe probe;
    probe.start();
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    idle.exec();
    probe.stop();
    return probe.longestMs();
}

// A file of range(0) rows imported from the File menu, the windows shown, then pandas reading the
// same file; before each import, the same window idle for two seconds.
void BM_FilesImportFromMenuAgainstPandas(benchmark::State &state)
{
    const qsizetype rows = state.range(0);
    ShownProgram program;
    if (!program.show())
        return state.SkipWithError("windows not shown");
    const QString path = program.dir.filePath(QStringLiteral("log.csv"));
    if (!exportCsvFile(path, loggedRun(rows), Idn, NaturalColumnOrder).isEmpty())
        return state.SkipWithError("no file");
    Replacement replacement(program);
    for (auto _ : state) {
        const double idleStall = idleStallMs(2000);
        StallProbe probe;
        probe.start();
        const bool shown = replacement.run(
            [&] {
                FileDialog::setNextFileName(path);
                program.action("ImportMenu")->trigger();
            },
            rows, 600000);
        probe.stop();
        if (!shown)
            return state.SkipWithError("the import did not show");
        reportPair(state, replacement.seconds(), pandasSeconds(QStringLiteral("read"), path));
        state.counters["first_paint_after_swap_ms"] = replacement.paintAfterReplaceMs();
        reportStall(state, "idle_longest_stall_ms", idleStall);
        reportStall(state, "import_longest_stall_ms", probe.longestMs());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The import's work beside the window, without it: a file of a million rows read into a log ready to
// take the log's place, with its points.
void BM_FilesReadLog(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    if (!exportCsvFile(path, loggedRun(Million), Idn, NaturalColumnOrder).isEmpty())
        return state.SkipWithError("no file");
    for (auto _ : state) {
        const CsvFileImport read = importCsvFile(path, NaturalColumnOrder);
        if (read.content.readings != Million)
            return state.SkipWithError("rows lost");
    }
    state.SetItemsProcessed(state.iterations() * Million);
    reportLoad(state);
}

// The meter's log of a million distinct values as the link thread receives it, in 64 KiB pieces,
// parsed into a log ready to take the log's place, and the bytes the log then holds per record.
void BM_FilesParseMeterLog(benchmark::State &state)
{
    const QByteArray reply = meterLogReply(Million, MeterLogValues::NoisyRamp);
    constexpr qsizetype Piece = 64 * 1024;
    for (auto _ : state) {
        MeterLogParser parser;
        for (qsizetype at = 0; at < reply.size(); at += Piece)
            parser.feed(QByteArrayView(reply).sliced(at, std::min(Piece, reply.size() - at)));
        parser.finish();
        const LogStore log = parser.takeLog();
        if (log.rowCount() != Million)
            return state.SkipWithError("records lost");
        state.counters["bytes_per_record"] = double(log.allocatedBytes()) / double(Million);
    }
    state.SetItemsProcessed(state.iterations() * Million);
    state.SetBytesProcessed(state.iterations() * reply.size());
    reportLoad(state);
}

// A million-record meter log of distinct values downloaded from the simulator over loopback TCP from
// the File menu, the windows shown, until both windows have drawn it; before each download, the same
// window connected and idle for three seconds.
void BM_FilesDownloadFromMenu(benchmark::State &state)
{
    Simulator::Options options;
    options.meter.latencyMs = 0;
    options.meter.logCount = Million;
    options.meter.logValues = MeterLogValues::NoisyRamp;
    Simulator sim(options);
    ShownProgram program;
    if (!sim.start() || !program.show())
        return state.SkipWithError("no simulator or windows");
    if (!connectForm(program.form, Network, QString(), sim.tcpPort()))
        return state.SkipWithError("not connected");
    Replacement replacement(program);
    for (auto _ : state) {
        const double idleStall = idleStallMs(3000);
        // The log the download replaces was downloaded, never saved: the user answers OK to the question.
        if (program.book.count() > 0 && !program.book.saved())
            MessageBox::setNextAnswer(QMessageBox::Ok);
        StallProbe probe;
        probe.start();
        const bool shown = replacement.run([&] { program.action("DownloadLogMenu")->trigger(); }, Million, 600000);
        probe.stop();
        if (!shown)
            return state.SkipWithError("the download did not show");
        state.SetIterationTime(replacement.seconds());
        state.counters["first_paint_after_swap_ms"] = replacement.paintAfterReplaceMs();
        reportStall(state, "idle_longest_stall_ms", idleStall);
        reportStall(state, "download_longest_stall_ms", probe.longestMs());
    }
    program.form.Disconnect();
    if (!QTest::qWaitFor([&] { return linkThreadGone(program.form); }, 10000))
        state.SkipWithError("did not disconnect");
}

// One display tick that takes a reading and logs it, with the crash journal kept (range(0) 1) or
// not (0): the UI thread's cost per logged reading.
void BM_FilesLoggingWithJournal(benchmark::State &state)
{
    const bool journal = state.range(0) != 0;
    ShownProgram program;
    if (!program.show())
        return state.SkipWithError("windows not shown");
    TControlForm &form = program.form;
    if (journal)
        form.startJournal(program.dir.filePath(QStringLiteral("journal")));
    setLogInterval(form, program.loggerSettings, QStringLiteral("0"));
    form.SetConnectionState(Connected);
    partOf<QTimer>(form, "UpdateTimer")->stop(); // the benchmark runs the ticks
    const QString reply = QStringLiteral("1.50000e+00 VDC");
    program.link->postMainReply(reply); // locks the units
    form.UpdateTimerTimer();
    form.RunStopButtonClick();
    qsizetype logged = 0;
    for (auto _ : state) {
        const qsizetype before = program.book.count();
        program.link->postMainReply(reply);
        form.UpdateTimerTimer();
        logged += program.book.count() - before;
    }
    if (logged != state.iterations())
        state.SkipWithError("a tick did not log");
    state.SetItemsProcessed(logged);
    reportLoad(state);
    form.RunStopButtonClick();
    form.SetConnectionState(Disconnected);
}

} // namespace

BENCHMARK(BM_FilesExportAgainstPandas)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_FilesImportFromMenuAgainstPandas)
    ->Arg(Million)
    ->Arg(TenMillion)
    ->ArgName("rows")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(threeRuns);
BENCHMARK(BM_FilesReadLog)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_FilesParseMeterLog)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_FilesDownloadFromMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_FilesLoggingWithJournal)->Arg(0)->Arg(1)->ArgName("journal")->Unit(benchmark::kMicrosecond)->Apply(threeRuns);
