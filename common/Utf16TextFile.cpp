#include "common/Utf16TextFile.h"

#include "common/SpecialFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <optional>

namespace {

// The file a path names, following symbolic links (a chain of them too).
QString linkTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink() && depth < 40; ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

QString failure(const QString &what, const QString &path, const QString &reason)
{
    return what + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

// Writes the byte-order mark and the body and hands everything to the system; the reason of a
// failure, or nothing.
std::optional<QString> writeContent(QFileDevice &file, const TextFileBody &body)
{
    const bool written = Utf16Text::writeAll(file, Utf16Text::ByteOrderMark) && body(file);
    if (written && file.flush())
        return std::nullopt;
    // A write the disk cut short gives its reason only when the rest is tried again.
    file.flush();
    return file.errorString();
}

} // namespace

namespace Utf16Text {

bool writeAll(QIODevice &device, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

bool writeLine(QIODevice &device, QStringView line)
{
    static constexpr char16_t lineEnd[] = u"\r\n";
    for (QStringView part : {line, QStringView(lineEnd)}) {
        const qint64 size = part.size() * 2;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            if (!writeAll(device, QByteArrayView(reinterpret_cast<const char *>(part.utf16()), size)))
                return false;
        } else {
            QByteArray bytes(size, Qt::Uninitialized);
            qToLittleEndian<char16_t>(part.utf16(), part.size(), bytes.data());
            if (!writeAll(device, bytes))
                return false;
        }
    }
    return true;
}

bool writeLines(QIODevice &device, const QStringList &lines)
{
    return std::all_of(lines.begin(), lines.end(), [&device](const QString &line) { return writeLine(device, line); });
}

} // namespace Utf16Text

QString writeTextFile(const QString &path, const QString &backupPath, const TextFileBody &body)
{
    const QString target = linkTarget(path);
    if (isPipeOrSocket(target))
        return failure(QStringLiteral("Cannot write"), path, PipeOrSocketReason);
    // A device cannot be replaced by a file or backed up: it is written as it is.
    if (const QFileInfo existing(target); existing.exists() && !existing.isFile() && !existing.isDir()) {
        QFile device(target);
        if (!device.open(QIODevice::WriteOnly))
            return failure(QStringLiteral("Cannot write"), path, device.errorString());
        if (const std::optional<QString> reason = writeContent(device, body))
            return failure(QStringLiteral("Cannot write"), path, *reason);
        return {};
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("Cannot write"), path, file.errorString());
    // Everything reaches the system before the previous file is touched: a full disk shows here.
    if (const std::optional<QString> reason = writeContent(file, body)) {
        file.cancelWriting();
        return failure(QStringLiteral("Cannot write"), path, *reason);
    }

    const bool rotate = !backupPath.isEmpty() && QFileInfo::exists(target);
    if (rotate) {
        QFile oldBackup(backupPath);
        if (QFileInfo(backupPath).isSymLink() || oldBackup.exists()) {
            if (!oldBackup.remove()) {
                file.cancelWriting();
                return failure(QStringLiteral("Cannot delete the old backup"), backupPath, oldBackup.errorString());
            }
        }
        QFile previous(target);
        if (!previous.rename(backupPath)) {
            file.cancelWriting();
            return failure(QStringLiteral("Cannot move the previous file to"), backupPath, previous.errorString());
        }
    }
    if (!file.commit()) {
        const QString reason = file.errorString();
        if (rotate)
            QFile::rename(backupPath, target);
        return failure(QStringLiteral("Cannot write"), path, reason);
    }
    return {};
}

QString writeTextFile(const QString &path, const QString &backupPath, const QStringList &lines)
{
    return writeTextFile(path, backupPath, [&lines](QIODevice &device) { return Utf16Text::writeLines(device, lines); });
}
