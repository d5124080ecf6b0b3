#include "logging/LogBook.h"

#include "logging/CsvImport.h"
#include "logging/JournalRecovery.h"
#include "logging/LogJournal.h"
#include "logging/MeterLogParser.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <atomic>

// The whole readings a crash journal holds, read off the window's thread with their points.
struct JournalFound {
    JournalRecovery found;
    LogPoints points;
    QDateTime lastReading; // when the file was last written
};

// The meter's log as it arrives: parsed in the link thread, taken by the log when the reply is in.
struct DownloadState {
    MeterLogParser parser;
    std::atomic<bool> cancelled{false};
};

namespace {

// Logs at least this long are freed beside the caller's thread when they are replaced.
constexpr qsizetype ReleaseBesideRows = 65536;

GraphTitles titlesOf(const LogStore &store)
{
    return {mainAxisTitle(store.header(LogStore::Data1Column)), subAxisTitle(store.header(LogStore::Data2Column))};
}

// Frees a large log on a pool thread, so a replacement never waits for the old log's memory.
void releaseBeside(LogStore &&store, LogPoints &&points)
{
    if (store.rowCount() < ReleaseBesideRows)
        return;
    auto old = std::make_shared<std::pair<LogStore, LogPoints>>(std::move(store), std::move(points));
    QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
}

} // namespace

LogBook::LogBook(LogRun::Clock clock, QObject *parent) : QObject(parent), run_(std::move(clock)), task_(new BackgroundTask(this)) {}

LogBook::~LogBook()
{
    // Work still under way reads or writes the log: it stops before the log goes.
    delete task_;
}

RunStopStep LogBook::runStopStep(bool connected, const QString &mainUnits, const QString &subUnits) const
{
    return run_.runStopStep(connected, mainUnits, subUnits);
}

ClearStep LogBook::clearStep() const
{
    return run_.clearStep();
}

std::vector<RunRecord> LogBook::runs() const
{
    std::vector<RunRecord> runs = runs_;
    if (running() && !runs.empty())
        runs.back().lengthMs = run_.runElapsedMs();
    return runs;
}

void LogBook::startRun(const QString &mainUnits, const QString &subUnits)
{
    if (running() || busy())
        return;
    // A run kept on a downloaded log plots against time, where the records (which have no time
    // stamps) have no place: no look at every record on the window's thread.
    if (points_.key != PointKey::ElapsedTime)
        points_ = LogPoints();
    run_.SetLogging(true, mainUnits, subUnits);
    points_.startSegment();
    runs_.push_back({QDateTime::currentDateTime(), 0, 0, run_.Log.ElapsedOffset});
    titles_ = {mainAxisTitle(mainUnits), subAxisTitle(subUnits)};
    // The readings of this run come from the meter now connected.
    keptIdentification_.reset();
    if (journal_)
        reportJournal(journal_->headersChanged(run_.Log, logIdentification()));
    emit headersChanged();
    emit runStarted();
}

void LogBook::stopRun()
{
    if (!running())
        return;
    runs_.back().lengthMs = run_.runElapsedMs();
    run_.SetLogging(false, {}, {});
    emit runEnded();
}

void LogBook::endRun()
{
    if (!running())
        return;
    runs_.back().lengthMs = run_.runElapsedMs();
    run_.EndRun();
    emit runEnded();
}

void LogBook::clear()
{
    if (running() || busy())
        return;
    clearLog();
}

void LogBook::clearLog()
{
    LogStore empty;
    empty.LogSaved = saved();
    dropJournal();
    replace(std::move(empty), LogPoints(), GraphTitles());
}

LoggingTickResult LogBook::loggingTick(const LoggingTickInput &input)
{
    if (busy())
        return {};
    const LoggingTickResult result = ::loggingTick(run_, input);
    // The progress text first: a journal failure reported after it stays on the status line.
    if (result.statusText)
        emit status(*result.statusText);
    if (result.appended)
        appended();
    return result;
}

void LogBook::append(const std::array<LogCell, LogStore::ColumnCount> &row)
{
    if (busy())
        return;
    run_.Log.appendRow(row);
    run_.Log.LogSaved = false;
    appended();
}

void LogBook::appended()
{
    const qsizetype row = count() - 1;
    if (run_.Log.firstHeldRow() == 0)
        points_.addRows(run_.Log, row, row + 1);
    if (running())
        ++runs_.back().readings;
    if (journal_)
        reportJournal(journal_->append(run_.Log, row, logIdentification()));
    emit rowsAppended();
}

void LogBook::releaseRowsBefore(qsizetype row)
{
    if (row < 1)
        return;
    run_.Log.releaseRowsBefore(row);
    points_ = LogPoints();
}

void LogBook::replace(LogStore &&store, LogPoints &&points, const GraphTitles &titles)
{
    LogStore oldStore = run_.Log.replaceAll(std::move(store));
    LogPoints oldPoints = std::exchange(points_, std::move(points));
    titles_ = titles;
    keptIdentification_.reset();
    runs_.clear();
    releaseBeside(std::move(oldStore), std::move(oldPoints));
    emit logReplaced();
}

QString LogBook::logIdentification() const
{
    return keptIdentification_.value_or(identification_);
}

const TaskProgress *LogBook::fileProgress() const
{
    return task_->busy() ? &task_->progress() : nullptr;
}

qint64 LogBook::downloadedRecords() const
{
    return download_ ? qint64(download_->parser.records()) : 0;
}

void LogBook::beginWork(Work work)
{
    work_ = work;
    emit workStarted();
}

void LogBook::endWork()
{
    work_ = Work::None;
    emit workEnded();
}

// Started before it is announced, so the window sees its progress (and its size, when known) at once.
void LogBook::startFileWork(Work work, qint64 total, BackgroundTask::Work job)
{
    task_->start(std::move(job), total);
    beginWork(work);
}

bool LogBook::exportCsv(const QString &path, const ColumnOrder &order)
{
    if (busy() || running() || count() < 1 || run_.Log.firstHeldRow() > 0)
        return false;
    // No run can start while the file is written: the log stays as it is until the outcome is in.
    startFileWork(Work::Export, run_.Log.rowCount(), [this, path, order, identification = logIdentification()](TaskProgress &progress) {
        const QString error = exportCsvFile(path, run_.Log, identification, order, &progress);
        return [this, path, error] { exportEnded(path, error, task_->progress().cancelled); };
    });
    return true;
}

void LogBook::exportEnded(const QString &path, const QString &error, bool cancelled)
{
    // A file written in full before the cancel came is saved all the same.
    if (error.isEmpty()) {
        run_.Log.LogSaved = true;
        dropJournal();
    } else if (cancelled) {
        emit status(QStringLiteral("Export cancelled - ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" and its backup are as they were"));
    } else {
        emit exportFailed(error);
    }
    endWork();
}

bool LogBook::importCsv(const QString &path, const ColumnOrder &order)
{
    if (busy() || running())
        return false;
    startFileWork(Work::Import, QFileInfo(path).size(), [this, path, order](TaskProgress &progress) {
        // The file is read off the window's thread, its points gathered there too.
        const auto read = std::make_shared<CsvFileImport>(importCsvFile(path, order, &progress));
        return [this, path, read] { importEnded(path, *read, task_->progress().cancelled); };
    });
    return true;
}

void LogBook::importEnded(const QString &path, CsvFileImport &read, bool cancelled)
{
    switch (cancelled ? CsvFileImport::Cancelled : read.outcome) {
    case CsvFileImport::Cancelled:
        emit status(QStringLiteral("Import cancelled - the log is as it was"));
        break;
    case CsvFileImport::CannotOpen:
        emit status(QStringLiteral("Problems getting hold of: ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") + read.reason);
        break;
    case CsvFileImport::CannotRead:
        emit status(QStringLiteral("Failed to read file. ") + read.reason);
        break;
    case CsvFileImport::Read: {
        CsvImport &content = read.content;
        const QString incomplete = QStringLiteral("the last line is incomplete and was not read");
        // Without a reading there is no log to take the log's place: the log, its points and its
        // journal stay as they are.
        if (content.readings < 1) {
            const QString failed = QStringLiteral("Failed to find any readings in this file..");
            const QString why = !content.noReadingsReason.isEmpty() ? content.noReadingsReason
                : content.lastLineIncomplete                        ? incomplete
                                                                    : QString();
            emit status(why.isEmpty() ? failed : failed + QStringLiteral(" - ") + why);
            break;
        }
        emit logLoaded();
        dropJournal();
        const qsizetype readings = content.readings;
        const GraphTitles titles = titlesOf(content.log);
        replace(std::move(content.log), std::move(content.points), titles);
        const QString imported = QStringLiteral("Imported ") + QString::number(readings) + QStringLiteral(" readings");
        emit status(content.lastLineIncomplete ? imported + QStringLiteral(" - ") + incomplete : imported);
        break;
    }
    }
    endWork();
}

std::optional<ReplySink> LogBook::startDownload()
{
    if (busy() || running())
        return std::nullopt;
    emit status(QStringLiteral("Checking log file..."));
    clearLog();
    download_ = std::make_shared<DownloadState>();
    beginWork(Work::Download);
    // The records are parsed in the link thread as they arrive.
    const std::shared_ptr<DownloadState> state = download_;
    return ReplySink{[state](QByteArrayView bytes) {
                         if (state->cancelled)
                             return false;
                         state->parser.feed(bytes);
                         return true;
                     },
                     [state] { return qint64(state->parser.records()); }};
}

void LogBook::finishDownload(int meterLogCount, bool cut)
{
    if (work_ != Work::Download)
        return;
    const std::shared_ptr<DownloadState> state = std::exchange(download_, nullptr);
    // An empty meter log leaves the log as the start of the download left it.
    if (meterLogCount < 1) {
        endWork();
        return;
    }
    emit status(QStringLiteral("Processing log... please wait"));
    MeterLogParser &parser = state->parser;
    parser.finish(cut);
    for (const QString &line : parser.traceLines())
        emit trace(line);
    const qsizetype records = parser.records();
    LogStore log = parser.takeLog();
    log.LogSaved = saved();
    dropJournal();
    // Its rows have no time stamps: the values are plotted against the record number.
    LogPoints points = parser.takePoints();
    replace(std::move(log), std::move(points), GraphTitles{QStringLiteral("Values"), GraphTitles().right, QStringLiteral("Record number")});
    if (cut)
        emit status(QStringLiteral("Download stopped at the 64 MiB reply limit - downloaded ") + QString::number(records)
                    + QStringLiteral(" of ") + QString::number(meterLogCount) + QStringLiteral(" records"));
    else
        emit status(QStringLiteral("Downloaded ") + QString::number(records) + QStringLiteral(" results from the hardware"));
    endWork();
}

void LogBook::endDownload()
{
    if (work_ != Work::Download)
        return;
    download_.reset();
    endWork();
}

void LogBook::cancel()
{
    switch (work_) {
    case Work::None:
        return;
    case Work::Export:
    case Work::Import:
        task_->cancel();
        return;
    case Work::Recovery:
        if (task_->busy())
            task_->cancel();
        else
            postponeRecovery();
        return;
    case Work::Download:
        download_->cancelled = true;
        download_.reset();
        emit status(QStringLiteral("Download cancelled"));
        endWork();
        return;
    }
}

void LogBook::keepJournal(const QString &folder)
{
    journalFolder_ = folder;
    journal_ = std::make_unique<LogJournal>(folder);
    offerRecovery();
}

QString LogBook::journalPath() const
{
    return journal_ && journal_->claimed() ? journal_->path() : QString();
}

void LogBook::offerRecovery()
{
    if (!journal_->leftBehind() || busy())
        return;
    startFileWork(Work::Recovery, QFileInfo(journal_->path()).size(), [this, path = journal_->path()](TaskProgress &progress) {
        auto read = std::make_shared<JournalFound>();
        read->found = recoverJournalFile(path, &progress);
        read->points = LogPoints::of(read->found.log);
        read->lastReading = QFileInfo(path).lastModified();
        return [this, read] { recoveryRead(read, task_->progress().cancelled); };
    });
}

void LogBook::recoveryRead(const std::shared_ptr<JournalFound> &read, bool cancelled)
{
    // Stopped before it was read whole: the journal stays for the next start.
    if (cancelled) {
        emit status(QStringLiteral("Unsaved log not read - it is offered again at the next start"));
        postponeRecovery();
        return;
    }
    const qsizetype readings = read->found.log.rowCount();
    if (readings < 1) {
        discardRecovery();
        return;
    }
    offered_ = read;
    emit recoveryOffered(readings, read->lastReading);
}

void LogBook::recover()
{
    if (!offered_)
        return;
    const std::shared_ptr<JournalFound> read = std::exchange(offered_, nullptr);
    LogStore &log = read->found.log;
    const qsizetype readings = log.rowCount();
    log.LogSaved = false;
    emit logLoaded();
    const GraphTitles titles = titlesOf(log);
    replace(std::move(log), std::move(read->points), titles);
    // The log keeps the meter it was logged from, whichever meter this start knows.
    keptIdentification_ = read->found.identification;
    // The journal's word on its protection, when it has one, comes after this and stays in sight.
    emit status(QStringLiteral("Recovered ") + QString::number(readings) + QStringLiteral(" readings from the log journal"));
    reportJournal(journal_->resume(run_.Log, logIdentification(), read->found.wholeBytes));
    endWork();
}

void LogBook::discardRecovery()
{
    if (work_ != Work::Recovery)
        return;
    offered_.reset();
    dropJournal();
    // Another journal left behind is offered next; this run keeps its readings in whichever it takes.
    journal_ = std::make_unique<LogJournal>(journalFolder_);
    endWork();
    offerRecovery();
}

void LogBook::postponeRecovery()
{
    if (work_ != Work::Recovery)
        return;
    offered_.reset();
    // The journal stays claimed, and so untouched, while this run keeps its own in the next one free.
    keptJournals_.push_back(std::move(journal_));
    journal_ = std::make_unique<LogJournal>(journalFolder_);
    endWork();
    offerRecovery();
}

void LogBook::discardJournal()
{
    dropJournal();
}

void LogBook::dropJournal()
{
    if (journal_)
        journal_->drop();
}

void LogBook::reportJournal(const std::optional<QString> &text)
{
    if (text)
        emit status(*text);
}
