#include "logging/LogJournal.h"

#include "common/Utf16TextFile.h"
#include "logging/CsvExport.h"
#include "logging/FileSync.h"
#include "logging/LogStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Instances running at the same time each take the first journal free.
constexpr int JournalSlots = 8;

// Writes all of bytes: a write the disk cut short is tried again for the rest, which then either
// goes through or gives the reason.
bool writeAll(QFile &file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

} // namespace

LogJournal::LogJournal(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return;
    const QDir dir(folder);
    for (int slot = 1; slot <= JournalSlots && !claimed_; ++slot) {
        const QString name = QStringLiteral("unsaved-log-") + QString::number(slot);
        auto lock = std::make_unique<QLockFile>(dir.filePath(name + QStringLiteral(".lock")));
        lock->setStaleLockTime(0); // held for as long as the program runs; stale only when its holder is gone
        if (!lock->tryLock(0))
            continue;
        lock_ = std::move(lock);
        path_ = dir.filePath(name + QStringLiteral(".csv"));
        claimed_ = true;
        leftBehind_ = QFileInfo::exists(path_);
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

std::optional<QString> LogJournal::fail(const QString &reason)
{
    failed_ = true;
    sync_->setFile(-1);
    file_.close();
    return QDir::toNativeSeparators(path_) + QStringLiteral(": ") + reason;
}

std::optional<QString> LogJournal::append(const LogStore &log, qsizetype from, const QString &identification)
{
    if (!claimed_ || failed_)
        return std::nullopt;
    QByteArray bytes;
    if (!file_.isOpen()) {
        header_ = headerOf(log, identification);
        firstRow_ = nextRow_ = from;
        file_.setFileName(path_);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return fail(file_.errorString());
        sync_->setFile(file_.handle());
        bytes = Utf16Text::ByteOrderMark + header_;
    }
    CsvLineWriter lines;
    for (qsizetype row = std::max(from, nextRow_); row < log.rowCount(); ++row)
        lines.appendRow(log, row);
    bytes += lines.bytes();
    if (!writeAll(file_, bytes))
        return fail(file_.errorString());
    nextRow_ = log.rowCount();
    sync_->written();
    return std::nullopt;
}

std::optional<QString> LogJournal::writeWhole(const LogStore &log, const QString &identification)
{
    sync_->setFile(-1);
    file_.close();
    header_ = headerOf(log, identification);
    // In full or not at all: the rows already journaled stay safe whatever happens.
    const QString error = writeTextFile(path_, QString(), [&](QIODevice &device) {
        CsvLineWriter lines;
        for (qsizetype row = firstRow_; row < nextRow_; ++row)
            lines.appendRow(log, row);
        return device.write(header_) == header_.size() && device.write(lines.bytes()) == lines.bytes().size();
    });
    if (!error.isEmpty()) {
        failed_ = true;
        return error;
    }
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(file_.errorString());
    sync_->setFile(file_.handle());
    sync_->written();
    return std::nullopt;
}

std::optional<QString> LogJournal::headersChanged(const LogStore &log, const QString &identification)
{
    if (!claimed_ || failed_ || !file_.isOpen() || headerOf(log, identification) == header_)
        return std::nullopt;
    return writeWhole(log, identification);
}

std::optional<QString> LogJournal::resume(const LogStore &log, const QString &identification)
{
    if (!claimed_)
        return std::nullopt;
    header_ = headerOf(log, identification);
    firstRow_ = 0;
    nextRow_ = log.rowCount();
    failed_ = false;
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(file_.errorString());
    sync_->setFile(file_.handle());
    return std::nullopt;
}

void LogJournal::drop()
{
    if (!claimed_)
        return;
    sync_->setFile(-1);
    file_.close();
    QFile::remove(path_);
    failed_ = false;
    leftBehind_ = false;
    header_.clear();
}

void LogJournal::waitForSync()
{
    if (sync_)
        sync_->waitForSync();
}
