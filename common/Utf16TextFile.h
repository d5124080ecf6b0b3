#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class QIODevice;

// The program's own text files: UTF-16 little-endian, byte-order mark 0xFF 0xFE, CR LF line ends.
namespace Utf16Text {

inline const QByteArray ByteOrderMark("\xFF\xFE", 2);

// Writes all of bytes. A write that the device cuts short (a disk that fills up, a file size limit)
// is tried again for the rest, which then goes through or fails with the system's reason in the
// device's error string ("No space left on device"), never without one. False when it failed.
bool writeAll(QIODevice &device, QByteArrayView bytes);
// Writes the line and its CR LF; false when the device took fewer bytes.
bool writeLine(QIODevice &device, QStringView line);
// Each line with its CR LF; false when a write failed.
bool writeLines(QIODevice &device, const QStringList &lines);

} // namespace Utf16Text

// Writes the lines after the byte-order mark; false when a write failed (the device says why).
using TextFileBody = std::function<bool(QIODevice &device)>;

// Writes a text file completely or not at all. The new content is written in full first; only
// then does the previous file become the backup (an older backup of that name deleted first) and
// the new file take its place. A symbolic link keeps pointing at the file it names, which gets
// the new content. An empty backup path keeps no backup. A device (such as /dev/null) is written
// in place, without a backup; a named pipe or a socket is refused. Returns an error text naming the file and
// the system's reason, empty on success. After a failure the file and the backup are as they were;
// only when the system refuses the very last step (putting the new file in place, after the
// rotation) is the previous file moved back while the older backup, already deleted, stays gone.
QString writeTextFile(const QString &path, const QString &backupPath, const TextFileBody &body);
QString writeTextFile(const QString &path, const QString &backupPath, const QStringList &lines);
