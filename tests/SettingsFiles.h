#pragma once

#include "common/Utf16TextFile.h"

#include <QFile>
#include <QStringEncoder>

// Settings files as tests make and inspect them.

// A document as the program stores it: the byte-order mark, then UTF-16 little-endian.
inline QByteArray utf16File(const QString &document)
{
    QStringEncoder toUtf16(QStringConverter::Utf16LE);
    return Utf16Text::ByteOrderMark + QByteArray(toUtf16(document));
}

// The text of the document's lines, each ended by CR LF.
inline QString documentText(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
