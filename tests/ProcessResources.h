#pragma once

// The threads and open files of this process, as Linux lists them under /proc/self.
#include <QDir>
#include <QStringList>
#include <unistd.h>

inline QStringList procSelfEntries(const QString &folder)
{
    return QDir(QStringLiteral("/proc/self/") + folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

inline qsizetype threadCount()
{
    return procSelfEntries(QStringLiteral("task")).size();
}

// Each open descriptor with what it refers to ("7 -> socket:[1234]"), for a readable failure.
inline QStringList openFiles()
{
    QStringList files;
    for (const QString &fd : procSelfEntries(QStringLiteral("fd"))) {
        char target[512] = {};
        const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        files << fd + QStringLiteral(" -> ") + QString::fromLocal8Bit(target, n > 0 ? n : 0);
    }
    return files;
}
