/*
 * Writes a log to a file as its rows arrive. begin opens the file, moving one already there to the
 * backup, then writes a byte order mark and the header and sets next_ to row 0. Each append writes
 * only the store's rows from next_ on, and finish drops the FileSync and closes the file. A failed
 * step records its reason through fail, which also closes the file, so every later append or
 * finish returns false without writing.
 */
#include "cli/CsvFileOutput.h"

#include "common/Utf16TextFile.h"
#include "logging/FileSync.h"

#include <QDir>
#include <QFileInfo>

CsvFileOutput::CsvFileOutput(const QString &path) : path_(path) {}

CsvFileOutput::~CsvFileOutput()
{
    finish();
}

bool CsvFileOutput::fail(const QString &reason)
{
    error_ = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path_) + QStringLiteral(": ") + reason;
    // The sync was handed this file's handle at open, so it is dropped before the handle closes.
    sync_.reset();
    file_.close();
    return false;
}

bool CsvFileOutput::open()
{
    const QFileInfo existing(path_);
    if (existing.isDir())
        return fail(QStringLiteral("it is a folder"));
    // A file already there becomes the backup, an older backup going first; a device is written as it is.
    if (existing.isFile()) {
        const QString backup = csvBackupPath(path_);
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return fail(QStringLiteral("the backup ") + QDir::toNativeSeparators(backup) + QStringLiteral(" cannot be replaced"));
        if (!QFile::rename(path_, backup))
            return fail(QStringLiteral("it cannot be moved to the backup ") + QDir::toNativeSeparators(backup));
    }
    file_.setFileName(path_);
    // Unbuffered, so each write goes straight to the system rather than waiting in a Qt buffer.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(file_.errorString());
    sync_ = std::make_unique<FileSync>(SyncIntervalMs);
    sync_->setFile(file_.handle());
    return true;
}

bool CsvFileOutput::write(const QByteArray &bytes)
{
    // A write the disk cut short is tried again for the rest, which then goes through or says why.
    for (QByteArrayView rest(bytes); !rest.isEmpty();) {
        const qint64 written = file_.write(rest.data(), rest.size());
        // A count of zero or less means nothing more can go; e.g. 100 bytes with 60 written leaves
        // 40 for the next pass.
        if (written <= 0)
            return fail(file_.errorString());
        rest = rest.sliced(written);
    }
    // Tells the sync that bytes are waiting, only once all of them were accepted.
    sync_->written();
    return true;
}

bool CsvFileOutput::begin(const LogStore &store, const QString &identification)
{
    if (!open())
        return false;
    // The line writer is emptied and next_ reset, so a second begin rewrites the header and then
    // every row from row 0.
    lines_.clear();
    lines_.appendHeader(store, identification);
    next_ = 0;
    return write(Utf16Text::ByteOrderMark + lines_.bytes());
}

bool CsvFileOutput::append(const LogStore &store, qint64 /*loggedAtMs*/)
{
    if (!file_.isOpen())
        return error_.isEmpty();
    lines_.clear();
    // e.g. next_ 5 and 8 rows writes rows 5, 6 and 7 and leaves next_ at 8.
    for (; next_ < store.rowCount(); ++next_)
        lines_.appendRow(store, next_);
    return lines_.bytes().isEmpty() || write(lines_.bytes());
}

bool CsvFileOutput::finish()
{
    if (!file_.isOpen())
        return error_.isEmpty();
    sync_.reset(); // syncs the last rows
    file_.close();
    return true;
}
