#pragma once

#include <QFile>
#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

class LogStore;
class FileSync;

// A copy of the readings logged since the log was last saved, cleared or replaced, kept in a file
// in the log file's layout while they are logged, so a crash of the program loses none of them.
// Every reading is handed to the system as it is appended; the file reaches the disk at most a
// second later, from a thread of its own, so the window never waits for the disk. A write cut
// short (a full disk) is never written after: the next write first cuts the file back to its last
// whole line, so recoverJournal() gets every whole reading and no torn one.
// Each running instance of the program claims a journal of its own in the folder.
class LogJournal {
public:
    static constexpr int SyncIntervalMs = 1000;

    // Claims a journal in folder that no running instance holds, one that a previous run left behind
    // first (the folder is made when missing); without one (a folder that cannot be made or written)
    // the journal stays unused.
    explicit LogJournal(const QString &folder);
    ~LogJournal();
    LogJournal(const LogJournal &) = delete;
    LogJournal &operator=(const LogJournal &) = delete;

    bool claimed() const { return claimed_; }
    QString path() const { return path_; }
    // The journal a previous run left behind: it ended without saving or discarding its log.
    bool leftBehind() const { return leftBehind_; }

    // Each of these returns a text for the status line when the journal's protection changes: the
    // first write that fails says that the unsaved log is no longer protected, and why; every later
    // call tries again without a word, and the write that succeeds (all rows since the failure, from
    // the last whole line) says that it is protected again.

    // Writes the rows from `from` to the end of the log; the first write after drop() begins the
    // file with the header line.
    std::optional<QString> append(const LogStore &log, qsizetype from, const QString &identification);
    // The log's unit headers have changed: the file's header line follows, its rows kept.
    std::optional<QString> headersChanged(const LogStore &log, const QString &identification);
    // The log was recovered from the file and holds exactly its whole readings: the file is cut
    // back to its whole lines (wholeBytes, as the recovery found them), and later rows go after them.
    std::optional<QString> resume(const LogStore &log, const QString &identification, qint64 wholeBytes);
    // The log was saved, cleared, replaced or discarded: the file goes.
    void drop();

    // Tests: waits until what was written has been synced.
    void waitForSync();

private:
    QString catchUp(const LogStore &log);
    QString writeWhole(const LogStore &log);
    QString openFile();
    void closeFile();
    QString failure(const QString &reason) const;
    std::optional<QString> report(const QString &failure);
    QByteArray headerOf(const LogStore &log, const QString &identification) const;

    bool claimed_ = false;
    bool leftBehind_ = false;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QFile file_;
    std::unique_ptr<FileSync> sync_;
    bool active_ = false;    // the file belongs to the log: written since the last drop(), or resumed
    bool torn_ = false;      // the file may hold bytes after its whole lines: a write cut short
    bool rewrite_ = false;   // the file is to be written anew (its header line changed, or it went)
    bool failed_ = false;    // a failure has been told and not yet mended
    QByteArray header_;      // the header line the file begins with
    qsizetype firstRow_ = 0; // the log's row in the file's first data line
    qsizetype nextRow_ = 0;  // the log's first row not in the file
    qint64 wholeBytes_ = 0;  // the file's bytes up to the end of its last whole line
};
