// The log's files: export and import, the meter's own log, and the crash journal. The files are
// written and read off the window's thread; the log takes their outcome in one step.
#include "gui/ControlForm.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "link/Commands.h"
#include "gui/GraphForm.h"
#include "gui/GraphPoints.h"
#include "logging/LogViewUpdater.h"
#include "gui/LoggerForm.h"
#include "logging/JournalRecovery.h"
#include "logging/MeterLogParser.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>

namespace {

// Files above this size show the progress bar while they are read (and logs of about that size
// while they are written).
constexpr qint64 ProgressBarBytes = 262144;
constexpr qint64 ProgressBarRows = ProgressBarBytes / 32;

} // namespace

// A log file read off the window's thread, with the graph's points of its log gathered there too.
struct LogFileRead {
    CsvFileImport file;
    GraphPoints points;
};

namespace {

std::shared_ptr<LogFileRead> readLogFile(const QString &path, const ColumnOrder &order, TaskProgress &progress)
{
    auto read = std::make_shared<LogFileRead>();
    read->file = importCsvFile(path, order, &progress);
    const LogStore &log = read->file.content.log;
    read->points = graphPointsOf(log, 0, log.rowCount());
    return read;
}

} // namespace

void TControlForm::buildLogFiles()
{
    LogFileTask = new BackgroundTask(this);
    connect(LogFileTask, &BackgroundTask::finished, this, &TControlForm::logFileTaskEnded);
    logFileProgress_ = new QTimer(this);
    logFileProgress_->setInterval(100);
    connect(logFileProgress_, &QTimer::timeout, this, &TControlForm::showLogFileProgress);
    connect(ExportAllMenu, &QAction::triggered, this, &TControlForm::ExportAllMenuClick);
    connect(ImportMenu, &QAction::triggered, this, &TControlForm::ImportMenuClick);
    connect(DownloadLogMenu, &QAction::triggered, this, &TControlForm::DownloadActionExecute);
}

void TControlForm::startJournal(const QString &folder)
{
    Journal = std::make_unique<LogJournal>(folder);
    offerJournalRecovery();
}

bool TControlForm::logBusy() const
{
    return (LogFileTask && LogFileTask->busy()) || recoveryPending_ || meterLog_;
}

ColumnOrder TControlForm::currentColumnOrder() const
{
    if (!LoggerForm)
        return NaturalColumnOrder;
    const QList<int> shown = LoggerForm->columnOrder();
    ColumnOrder order = NaturalColumnOrder;
    if (shown.size() == int(order.size()))
        std::copy(shown.begin(), shown.end(), order.begin());
    return order;
}

void TControlForm::startLogFileTask(qint64 progressBarFrom, BackgroundTask::Work work)
{
    progressBarFrom_ = progressBarFrom;
    LogFileTask->start(std::move(work));
    logFileProgress_->start();
    refreshPanel();
}

void TControlForm::showLogFileProgress()
{
    const TaskProgress &progress = LogFileTask->progress();
    const qint64 total = progress.total;
    if (total <= progressBarFrom_)
        return;
    ProgBar->setRange(0, 100);
    ProgBar->setValue(int(100 * progress.done / total));
    ProgBar->show();
}

void TControlForm::logFileTaskEnded()
{
    logFileProgress_->stop();
    ProgBar->hide();
    refreshPanel();
}

void TControlForm::replaceLog(LogStore &&log, const GraphPoints &points)
{
    Logging.Log.replaceAll(std::move(log));
    ResetGraph();
    RebuildGraph(points);
    LogUpdater->updateNow();
    if (GraphForm)
        GraphForm->setAxisTitles(mainAxisTitle(Logging.Log.header(LogStore::Data1Column)),
                                 subAxisTitle(Logging.Log.header(LogStore::Data2Column)));
}

void TControlForm::RebuildGraph(const GraphPoints &points)
{
    if (GraphForm)
        GraphForm->rebuildFromPoints(points, Logging.Log);
}

void TControlForm::ExportAllMenuClick()
{
    if (LoggingRunning || logBusy() || Logging.Log.LogCount() < 1)
        return;
    FileDialog::getSaveFileName(this, QStringLiteral("Export log to CSV"), QStringLiteral("csv (*.csv)"), [this](const QString &chosen) {
        if (LoggingRunning || logBusy())
            return;
        const QString path = csvExportFileName(chosen);
        // No run can start while the file is written: the log stays as it is until the outcome is in.
        startLogFileTask(ProgressBarRows, [this, path, order = currentColumnOrder(), idn = strIDN](TaskProgress &progress) {
            const QString error = exportCsvFile(path, Logging.Log, idn, order, &progress);
            return [this, error] { exportFinished(error); };
        });
    });
}

void TControlForm::exportFinished(const QString &error)
{
    if (!error.isEmpty()) {
        MessageBox::error(this, QStringLiteral("COULDN'T EXPORT THE LOG\n\n") + error);
        return;
    }
    Logging.Log.LogSaved = true;
    if (Journal)
        Journal->drop();
}

void TControlForm::ImportMenuClick()
{
    if (LoggingRunning || logBusy())
        return;
    const auto choose = [this] {
        FileDialog::getOpenFileName(this, QStringLiteral("Import from CSV file"), QStringLiteral("CSV files (*.csv)"),
                                    [this](const QString &path) { importChosen(path); });
    };
    if (Logging.Log.LogCount() > 0 && !Logging.Log.LogSaved)
        MessageBox::warning(
            this,
            QStringLiteral("UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is log data that hasn't been saved. If you import a file, "
                           "it will get overwritten. Are you sure you want to import a file?"),
            QMessageBox::Ok | QMessageBox::Cancel, [choose](QMessageBox::StandardButton b) {
                if (b == QMessageBox::Ok)
                    choose();
            });
    else
        choose();
}

void TControlForm::importChosen(const QString &path)
{
    if (LoggingRunning || logBusy())
        return;
    startLogFileTask(ProgressBarBytes, [this, path, order = currentColumnOrder()](TaskProgress &progress) {
        const std::shared_ptr<LogFileRead> read = readLogFile(path, order, progress);
        return [this, path, read] { importFinished(path, *read); };
    });
}

void TControlForm::importFinished(const QString &path, LogFileRead &read)
{
    switch (read.file.outcome) {
    case CsvFileImport::CannotOpen:
        StatusMessage(QStringLiteral("Problems getting hold of: ") + QDir::toNativeSeparators(path));
        return;
    case CsvFileImport::CannotRead:
        StatusMessage(QStringLiteral("Failed to read file. Empty or too big?"));
        return;
    case CsvFileImport::Read:
        break;
    }
    ShowLogTable();
    if (Journal)
        Journal->drop();
    const CsvImport &content = read.file.content;
    if (content.readings < 1) {
        ClearLog();
        ResetGraph();
        StatusMessage(QStringLiteral("Failed to find any readings in this file.."));
        return;
    }
    const qsizetype readings = content.readings;
    replaceLog(std::move(read.file.content.log), read.points);
    StatusMessage(QStringLiteral("Imported ") + QString::number(readings) + QStringLiteral(" readings"));
}

void TControlForm::DownloadActionExecute()
{
    if (ConnectionState != Connected || LoggingRunning || logBusy())
        return;
    if (Logging.Log.LogCount() > 0 && !Logging.Log.LogSaved)
        MessageBox::warning(
            this,
            QStringLiteral("EXISTING UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is already log data on the computer that hasn't been "
                           "saved. If you download from the hardware, it will get overwritten. Are you sure you want to "
                           "download the log file?"),
            QMessageBox::Ok | QMessageBox::Cancel, [this](QMessageBox::StandardButton b) {
                if (b == QMessageBox::Ok)
                    startDownload();
            });
    else
        startDownload();
}

void TControlForm::startDownload()
{
    // The window kept running while the question was open.
    if (ConnectionState != Connected || LoggingRunning || logBusy())
        return;
    StatusMessage(QStringLiteral("Checking log file..."));
    ClearLog();
    ResetGraph();
    // The records are parsed in the link thread as they arrive.
    auto parser = std::make_shared<MeterLogParser>();
    const ReplySink sink{[parser](QByteArrayView bytes) { parser->feed(bytes); }, [parser] { return qint64(parser->records()); }};
    if (QueueCommand(Commands::Log, sink)) {
        meterLog_ = parser;
        refreshPanel();
    }
}

// The download ends with the answer to its "LOG?", or when that command was given up or dropped.
void TControlForm::followDownload(const std::optional<CommandAnswer> &answer)
{
    if (!meterLog_)
        return;
    const bool answered = answer && answer->command == Commands::Log;
    if (!answered && (Cycle.commandInFlight() || Cycle.pendingCommand() == Commands::Log))
        return;
    const std::shared_ptr<MeterLogParser> parser = std::exchange(meterLog_, nullptr);
    if (answered && Link->meterLogCount() > 0)
        ProcessDownloadedLog(*parser);
    else
        refreshPanel();
}

void TControlForm::ProcessDownloadedLog(MeterLogParser &parser)
{
    StatusMessage(QStringLiteral("Processing log... please wait"));
    parser.finish();
    for (const QString &line : parser.traceLines())
        WriteTrace(line);
    const qsizetype records = parser.records();
    LogStore log = parser.takeLog();
    log.LogSaved = Logging.Log.LogSaved;
    Logging.Log.replaceAll(std::move(log));
    if (Journal)
        Journal->drop();
    LogUpdater->updateNow();
    StatusMessage(QStringLiteral("Downloaded ") + QString::number(records) + QStringLiteral(" results from the hardware"));
    refreshPanel();
    ResetGraph();
}

void TControlForm::journalAppended(qsizetype from)
{
    if (Journal)
        reportJournal(Journal->append(Logging.Log, from, strIDN));
}

void TControlForm::reportJournal(const std::optional<QString> &text)
{
    if (text)
        StatusMessage(*text);
}

void TControlForm::offerJournalRecovery()
{
    if (!Journal->leftBehind())
        return;
    recoveryPending_ = true;
    startLogFileTask(ProgressBarBytes, [this, path = Journal->path()](TaskProgress &progress) {
        JournalRecovery found = recoverJournalFile(path, &progress);
        auto read = std::make_shared<LogFileRead>();
        read->points = graphPointsOf(found.log, 0, found.log.rowCount());
        read->file.content.readings = found.log.rowCount();
        read->file.content.log = std::move(found.log);
        const QDateTime lastReading = QFileInfo(path).lastModified();
        return [this, read, lastReading, wholeBytes = found.wholeBytes] { askToRecover(read, lastReading, wholeBytes); };
    });
}

void TControlForm::askToRecover(const std::shared_ptr<LogFileRead> &read, const QDateTime &lastReading, qint64 wholeBytes)
{
    const CsvImport &found = read->file.content;
    if (found.readings < 1) {
        recoveryPending_ = false;
        Journal->drop();
        return;
    }
    const QString text = QStringLiteral("RECOVER UNSAVED LOG?\n\nThe program ended without saving its log. The log journal kept ")
        + QString::number(found.readings) + QStringLiteral(" readings, the last taken on ")
        + QLocale::c().toString(lastReading, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(".\n\nYes loads them into the log; No deletes them.");
    MessageBox::question(this, text, QMessageBox::Yes | QMessageBox::No, [this, read, wholeBytes](QMessageBox::StandardButton b) {
        recoveryPending_ = false;
        if (b == QMessageBox::Yes) {
            LogStore &log = read->file.content.log;
            const qsizetype readings = log.rowCount();
            log.LogSaved = false;
            ShowLogTable();
            replaceLog(std::move(log), read->points);
            StatusMessage(QStringLiteral("Recovered ") + QString::number(readings) + QStringLiteral(" readings from the log journal"));
            reportJournal(Journal->resume(Logging.Log, strIDN, wholeBytes));
        } else {
            Journal->drop();
        }
        refreshPanel();
    });
}
