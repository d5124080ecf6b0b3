#pragma once

#include "common/LineSink.h"
#include "logging/BackgroundTask.h"
#include "logging/CsvExport.h"
#include "logging/LogPoints.h"
#include "logging/LogRun.h"
#include "logging/LoggingTick.h"
#include "logging/RunRecord.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class LogJournal;
struct CsvFileImport;
struct JournalFound;
struct DownloadState;

// The graph's axis titles that go with the log: the units after a run start or a file read, the
// plain titles after a clear, the record number and values after a download.
struct GraphTitles {
    QString left = QStringLiteral("Main Reading");
    QString right = QStringLiteral("2nd Reading");
    QString bottom = QStringLiteral("Elapsed time /s");
    bool operator==(const GraphTitles &) const = default;
};

// The log's whole life, without a window: the log and its points, the run, the crash journal, and
// the file work (export, import, reading back the journal, the meter's log) with its progress and
// cancel. Readings enter by the logging step; an import, a recovered journal and a download all
// end in replace(), which takes a prepared log in one step (its rows and points were made beside
// the caller's thread) and bumps the log's generation once. The views follow only what this
// announces. Lives on one thread (the window's, or the logger's main thread); one piece of file
// work at a time, during which the log stays as it is.
class LogBook : public QObject {
    Q_OBJECT
public:
    enum class Work { None, Export, Import, Recovery, Download };

    // Without a clock the run stopwatch is the system's monotonic clock.
    explicit LogBook(LogRun::Clock clock = {}, QObject *parent = nullptr);
    ~LogBook() override;

    const LogStore &store() const { return run_.Log; }
    const LogPoints &points() const { return points_; }
    const GraphTitles &graphTitles() const { return titles_; }
    qsizetype count() const { return run_.Log.LogCount(); }
    bool saved() const { return run_.Log.LogSaved; }
    bool running() const { return run_.LoggingRunning; }
    // The runs that made the log since it was last cleared or replaced, the one in progress with
    // its length so far. Their points are drawn as separate lines.
    std::vector<RunRecord> runs() const;

    // The identification of the meter connected (or last connected), for the export's header line
    // and the journal.
    void setIdentification(const QString &identification) { identification_ = identification; }
    // The identification the log's file and journal carry: that of the meter connected, except for
    // a log recovered from its journal, which keeps the journal's until a run adds to it.
    QString logIdentification() const;

    // Runs.
    RunStopStep runStopStep(bool connected, const QString &mainUnits, const QString &subUnits) const;
    ClearStep clearStep() const;
    // Starts a run with the units now locked; the headers and the graph titles take them.
    void startRun(const QString &mainUnits, const QString &subUnits);
    void stopRun();
    // The connection ended: the run ends and the log stays, its time stamps to continue.
    void endRun();
    // The link was lost and is back: the run goes on at its interval, the due times that passed
    // meanwhile skipped.
    void linkRegained() { run_.linkRegained(); }
    // Empties the log (LogSaved stays); its journal goes.
    void clear();
    // Milliseconds since the current run started.
    qint64 runElapsedMs() const { return run_.runElapsedMs(); }
    // Readings the run is behind its interval, as the progress text counts them.
    qint64 readingsBehind(qint64 intervalMs) const { return ::readingsBehind(run_, intervalMs); }
    // The logging step of one display tick: at most one reading, appended as append() does.
    LoggingTickResult loggingTick(const LoggingTickInput &input);
    // Appends a row as it is: its points, its line in the journal, the announcement. Nothing while
    // file work uses the log.
    void append(const std::array<LogCell, LogStore::ColumnCount> &row);

    // The rows before row are kept elsewhere (a file written as the log grows) and leave memory, so
    // a run of any length keeps flat: from now on the log gathers no points and cannot be exported.
    void releaseRowsBefore(qsizetype row);

    // Takes a prepared log in place of the log: store and points are moved in, nothing is copied.
    void replace(LogStore &&store, LogPoints &&points, const GraphTitles &titles);

    Work work() const { return work_; }
    // File work, a download or an offered journal is under way: the log stays as it is.
    bool busy() const { return work_ != Work::None; }
    // How far the export (rows), import or journal read (bytes) is; nothing for other work.
    const TaskProgress *fileProgress() const;
    // Records of the meter's log received so far, while it downloads.
    qint64 downloadedRecords() const;

    // Writes the log to path, the previous file kept as the backup; false when the log cannot be
    // exported now (busy, running or empty).
    bool exportCsv(const QString &path, const ColumnOrder &order);
    // Reads a log file in place of the log; false while busy or running. A file without a reading
    // changes nothing.
    bool importCsv(const QString &path, const ColumnOrder &order);
    // A download begins: the log is emptied now; the meter's reply goes to the sink as it arrives.
    // Nothing while busy or running.
    std::optional<ReplySink> startDownload();
    // The meter answered "LOG?": the records received take the log's place (its LogSaved kept).
    // meterLogCount: the records the meter said it holds; cut: the reply stopped at its limit.
    void finishDownload(int meterLogCount, bool cut);
    // The download ended without an answer (given up, refused by the queue, the connection gone).
    void endDownload();
    // Stops the work under way: an export leaves the file and its backup as they were, an import
    // the log, a download stops taking the reply (the caller stops the transfer).
    void cancel();

    // Keeps the crash journal in folder; a journal a previous run left there is read and offered.
    void keepJournal(const QString &folder);
    // The answers to the offered journal: load it into the log, delete it, or keep it for the next
    // start (this run then keeps a journal of its own beside it).
    void recover();
    void discardRecovery();
    void postponeRecovery();
    // The program ends: the log is discarded, and its journal with it.
    void discardJournal();
    // The journal file of this run (empty without one).
    QString journalPath() const;

signals:
    void rowsAppended();
    // The log was cleared or replaced: followers start over.
    void logReplaced();
    // The unit headers and graph titles changed (a run started).
    void headersChanged();
    void runStarted();
    void runEnded();
    void workStarted();
    void workEnded();
    // A log read from a file is about to take the log's place: the window shows the table.
    void logLoaded();
    void status(const QString &text);
    void trace(const QString &text);
    void exportFailed(const QString &error);
    // The journal a previous run left holds readings: recover(), discardRecovery() or postponeRecovery().
    void recoveryOffered(qsizetype readings, const QDateTime &lastReading);

private:
    void appended();
    void beginWork(Work work);
    void endWork();
    void startFileWork(Work work, qint64 total, BackgroundTask::Work job);
    void clearLog();
    void exportEnded(const QString &path, const QString &error, bool cancelled);
    void importEnded(const QString &path, CsvFileImport &read, bool cancelled);
    void offerRecovery();
    void recoveryRead(const std::shared_ptr<JournalFound> &read, bool cancelled);
    void reportJournal(const std::optional<QString> &text);
    void dropJournal();

    LogRun run_;
    std::vector<RunRecord> runs_;
    LogPoints points_;
    GraphTitles titles_;
    QString identification_;
    std::optional<QString> keptIdentification_; // a recovered journal's, while no run adds to its log
    Work work_ = Work::None;
    BackgroundTask *task_;
    std::shared_ptr<DownloadState> download_;
    QString journalFolder_;
    std::unique_ptr<LogJournal> journal_;
    // Journals offered and kept for the next start: held, so this run writes beside them.
    std::vector<std::unique_ptr<LogJournal>> keptJournals_;
    std::shared_ptr<JournalFound> offered_;
};
