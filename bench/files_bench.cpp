// The log's files: export and import of a million-row log beside pandas' C writer and reader on
// the same file (when pandas is installed: scripts/bench-pandas), the parse of a million-record
// meter log, the UI thread's longest stall while a million rows are imported and while a million
// records are downloaded from the simulator (each beside the same window idle), and the cost of a
// logged reading with the crash journal on and off. Run it on a real (virtual) screen:
//   scripts/bench --benchmark_filter=Files
#include "bench/BenchSupport.h"

#include "gui/ControlForm.h"
#include "gui/FileDialog.h"
#include "logging/CsvExport.h"
#include "logging/CsvImport.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/LogBook.h"
#include "logging/MeterLogParser.h"
#include "sim/MeterLog.h"
#include "sim/Simulator.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

constexpr qsizetype Rows = 1'000'000;
const QString Idn = QStringLiteral("ORVELTRON, K472, 0, 1.01");

// A logged run: a noisy 1.5 V main reading, a 50 Hz 2nd reading valid in two rows of three.
LogStore millionRows()
{
    LogStore log;
    log.setUnitHeaders(QStringLiteral("Vdc"), QStringLiteral("Hz"));
    for (qsizetype i = 0; i < Rows; ++i) {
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
    if (!python.waitForFinished(300000) || python.exitCode() != 0)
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
    const LogStore log = millionRows();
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
    state.SetItemsProcessed(state.iterations() * Rows);
}

// Reading the exported file back as the import does (the whole file, then the scan into a log
// ready to take the log's place), then pandas reading the same file, in each iteration.
void BM_FilesImportAgainstPandas(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    if (!exportCsvFile(path, millionRows(), Idn, NaturalColumnOrder).isEmpty())
        return state.SkipWithError("no file");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const CsvFileImport read = importCsvFile(path, NaturalColumnOrder);
        const double ours = double(clock.nsecsElapsed()) / 1e9;
        if (read.content.readings != Rows)
            return state.SkipWithError("rows lost");
        reportPair(state, ours, pandasSeconds(QStringLiteral("read"), path));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The meter's log as the link thread receives it, in 64 KiB pieces, parsed into a log ready to
// take the log's place.
void BM_FilesParseMeterLog(benchmark::State &state)
{
    const QByteArray reply = meterLogReply(Rows);
    constexpr qsizetype Piece = 64 * 1024;
    for (auto _ : state) {
        MeterLogParser parser;
        for (qsizetype at = 0; at < reply.size(); at += Piece)
            parser.feed(QByteArrayView(reply).sliced(at, std::min(Piece, reply.size() - at)));
        parser.finish();
        const LogStore log = parser.takeLog();
        if (log.rowCount() != Rows)
            return state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.SetBytesProcessed(state.iterations() * reply.size());
}

// Longest gaps between turns of the UI thread's event loop, watched with a 1 ms timer.
class StallWatch {
public:
    StallWatch()
    {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(1);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_ - 1'000'000);
            over20_ += now - last_ > 21'000'000;
            last_ = now;
        });
        clock_.start();
        beat_.start();
    }
    double longestMs() const { return double(longest_) / 1e6; }
    double seconds() const { return double(clock_.nsecsElapsed()) / 1e9; }
    qint64 over20() const { return over20_; }

private:
    QTimer beat_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0, over20_ = 0;
};

// The main window, its table and graph windows, all shown; the benchmark may play the link thread.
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
};

void reportStall(benchmark::State &state, const StallWatch &watch)
{
    state.SetIterationTime(watch.seconds());
    state.counters["longest_stall_ms"] = watch.longestMs();
    state.counters["stalls_over_20ms"] = double(watch.over20());
}

// A million-row file imported from the File menu, the windows shown (range(0) 1), beside the
// same windows idle for as long (range(0) 0).
void BM_FilesImportStall(benchmark::State &state)
{
    const bool importing = state.range(0) != 0;
    ShownProgram program;
    if (!program.show())
        return state.SkipWithError("windows not shown");
    const QString path = program.dir.filePath(QStringLiteral("log.csv"));
    if (!exportCsvFile(path, millionRows(), Idn, NaturalColumnOrder).isEmpty())
        return state.SkipWithError("no file");
    for (auto _ : state) {
        StallWatch watch;
        if (importing) {
            FileDialog::setNextFileName(path);
            partOf<QAction>(program.form, "ImportMenu")->trigger();
            if (!QTest::qWaitFor([&] { return !program.book.busy(); }, 60000))
                return state.SkipWithError("import did not end");
            QTest::qWait(200); // the repaint of the table and the graph
            if (program.book.count() != Rows)
                return state.SkipWithError("rows lost");
        } else {
            QTest::qWait(1500);
        }
        reportStall(state, watch);
    }
}

// A million-record meter log downloaded from the simulator over loopback TCP, the windows shown
// (range(0) 1), beside the same windows connected and idle for as long (range(0) 0).
void BM_FilesDownloadStall(benchmark::State &state)
{
    const bool downloading = state.range(0) != 0;
    const std::unique_ptr<Simulator> sim = startSim(false, Rows);
    ShownProgram program;
    if (!program.show())
        return state.SkipWithError("windows not shown");
    if (!connectForm(program.form, Network, QString(), sim->tcpPort()))
        return state.SkipWithError("not connected");
    const QString done = QStringLiteral("Downloaded %1 results from the hardware").arg(Rows);
    for (auto _ : state) {
        StallWatch watch;
        if (downloading) {
            program.book.clear(); // no question
            partOf<QAction>(program.form, "DownloadLogMenu")->trigger();
            if (!QTest::qWaitFor([&] { return partOf<QLabel>(program.form, "Status")->text() == done; }, 120000))
                return state.SkipWithError("download did not end");
            QTest::qWait(200);
        } else {
            QTest::qWait(3000);
        }
        reportStall(state, watch);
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
    form.RunStopButtonClick();
    form.SetConnectionState(Disconnected);
}

} // namespace

BENCHMARK(BM_FilesExportAgainstPandas)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_FilesImportAgainstPandas)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(threeRuns);
BENCHMARK(BM_FilesParseMeterLog)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(threeRuns);
// Pairs: the idle baseline, then the import or download.
BENCHMARK(BM_FilesImportStall)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("importing")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(threeRuns);
BENCHMARK(BM_FilesDownloadStall)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("downloading")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(threeRuns);
BENCHMARK(BM_FilesLoggingWithJournal)->Arg(0)->Arg(1)->ArgName("journal")->Unit(benchmark::kMicrosecond)->Apply(threeRuns);
