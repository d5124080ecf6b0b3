#include "logging/LogJournal.h"

#include "common/Utf16TextFile.h"
#include "logging/CsvExport.h"
#include "logging/FileSync.h"
#include "logging/LogStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Instances running at the same time each take the first journal free.
constexpr int JournalSlots = 8;
// Rows are handed to the file in blocks of about this many bytes.
constexpr qsizetype BlockBytes = 1 << 20;

} // namespace

LogJournal::LogJournal(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return;
    const QDir dir(folder);
    // A journal a previous run left behind comes first, whatever its slot, so that none waits unseen
    // behind a free slot before it.
    for (const bool leftBehind : {true, false}) {
        for (int slot = 1; slot <= JournalSlots && !claimed_; ++slot) {
            const QString name = QStringLiteral("unsaved-log-") + QString::number(slot);
            const QString path = dir.filePath(name + QStringLiteral(".csv"));
            if (QFileInfo::exists(path) != leftBehind)
                continue;
            auto lock = std::make_unique<QLockFile>(dir.filePath(name + QStringLiteral(".lock")));
            lock->setStaleLockTime(0); // held for as long as the program runs; stale only when its holder is gone
            if (!lock->tryLock(0))
                continue;
            lock_ = std::move(lock);
            path_ = path;
            claimed_ = true;
            leftBehind_ = leftBehind;
        }
    }
    if (claimed_)
        sync_ = std::make_unique<FileSync>(SyncIntervalMs);
}

LogJournal::~LogJournal()
{
    sync_.reset();
    file_.close();
}

QByteArray LogJournal::headerOf(const LogStore &log, const QString &identification) const
{
    CsvLineWriter lines;
    lines.appendHeader(log, identification);
    return lines.bytes();
}

QString LogJournal::failure(const QString &reason) const
{
    return QDir::toNativeSeparators(path_) + QStringLiteral(": ") + reason;
}

std::optional<QString> LogJournal::report(const QString &failure)
{
    if (failure.isEmpty()) {
        if (!std::exchange(failed_, false))
            return std::nullopt;
        return QStringLiteral("Unsaved log protected again: ") + QDir::toNativeSeparators(path_);
    }
    if (std::exchange(failed_, true))
        return std::nullopt;
    return QStringLiteral("Unsaved log not protected: ") + failure;
}

void LogJournal::closeFile()
{
    sync_->setFile(-1);
    file_.close();
}

QString LogJournal::openFile()
{
    if (file_.isOpen())
        return {};
    QDir().mkpath(QFileInfo(path_).path()); // the folder may have gone since
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return failure(file_.errorString());
    sync_->setFile(file_.handle());
    // What the file holds past its whole lines is not known; lines it lost are written anew.
    torn_ = true;
    if (file_.size() < wholeBytes_)
        rewrite_ = true;
    return {};
}

// Brings the file up to the log: the rows not yet in it go after its last whole line.
QString LogJournal::catchUp(const LogStore &log)
{
    // A file removed while open (its folder deleted) takes no more readings: the journal starts anew.
    if (file_.isOpen() && !QFileInfo::exists(path_)) {
        closeFile();
        rewrite_ = true;
    }
    if (rewrite_)
        return writeWhole(log);
    if (QString error = openFile(); !error.isEmpty())
        return error;
    if (torn_) {
        if (!file_.resize(wholeBytes_) || !file_.seek(wholeBytes_))
            return failure(file_.errorString());
        torn_ = false;
    }
    if (wholeBytes_ == 0) {
        const QByteArray start = Utf16Text::ByteOrderMark + header_;
        if (!Utf16Text::writeAll(file_, start)) {
            torn_ = true;
            return failure(file_.errorString());
        }
        wholeBytes_ = start.size();
    }
    CsvLineWriter lines;
    while (nextRow_ < log.rowCount()) {
        qsizetype row = nextRow_;
        lines.clear();
        for (; row < log.rowCount() && lines.bytes().size() < BlockBytes; ++row)
            lines.appendRow(log, row);
        if (!Utf16Text::writeAll(file_, lines.bytes())) {
            torn_ = true;
            return failure(file_.errorString());
        }
        wholeBytes_ += lines.bytes().size();
        nextRow_ = row;
    }
    sync_->written();
    return {};
}

// Writes the file anew, in full or not at all: the rows already journaled stay safe whatever happens.
QString LogJournal::writeWhole(const LogStore &log)
{
    closeFile();
    QDir().mkpath(QFileInfo(path_).path());
    QSaveFile out(path_);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && Utf16Text::writeAll(out, Utf16Text::ByteOrderMark + header_);
    CsvLineWriter lines;
    for (qsizetype row = firstRow_; written && row < log.rowCount();) {
        lines.clear();
        for (; row < log.rowCount() && lines.bytes().size() < BlockBytes; ++row)
            lines.appendRow(log, row);
        written = Utf16Text::writeAll(out, lines.bytes());
    }
    const qint64 size = out.pos();
    if (!written || !out.commit())
        return failure(out.errorString());
    rewrite_ = false;
    nextRow_ = log.rowCount();
    wholeBytes_ = size;
    if (QString error = openFile(); !error.isEmpty())
        return error;
    torn_ = false;
    if (!file_.seek(wholeBytes_)) {
        torn_ = true;
        return failure(file_.errorString());
    }
    sync_->written();
    return {};
}

std::optional<QString> LogJournal::append(const LogStore &log, qsizetype from, const QString &identification)
{
    if (!claimed_)
        return std::nullopt;
    if (!active_) {
        active_ = true;
        header_ = headerOf(log, identification);
        firstRow_ = nextRow_ = from;
        wholeBytes_ = 0;
        rewrite_ = false;
    }
    return report(catchUp(log));
}

std::optional<QString> LogJournal::headersChanged(const LogStore &log, const QString &identification)
{
    if (!claimed_ || !active_)
        return std::nullopt;
    QByteArray header = headerOf(log, identification);
    if (header == header_)
        return std::nullopt;
    header_ = std::move(header);
    rewrite_ = true;
    return report(catchUp(log));
}

std::optional<QString> LogJournal::resume(const LogStore &log, const QString &identification, qint64 wholeBytes)
{
    if (!claimed_)
        return std::nullopt;
    closeFile();
    active_ = true;
    header_ = headerOf(log, identification);
    firstRow_ = 0;
    nextRow_ = log.rowCount();
    wholeBytes_ = wholeBytes;
    rewrite_ = false;
    failed_ = false;
    return report(catchUp(log));
}

void LogJournal::drop()
{
    if (!claimed_)
        return;
    closeFile();
    QFile::remove(path_);
    active_ = false;
    torn_ = false;
    rewrite_ = false;
    failed_ = false;
    leftBehind_ = false;
    header_.clear();
    wholeBytes_ = 0;
}

void LogJournal::waitForSync()
{
    if (sync_)
        sync_->waitForSync();
}
