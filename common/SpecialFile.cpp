/*
 * Uses stat, which follows links, to tell whether a path is a FIFO or socket; a failing stat and
 * any non-Unix system give false.
 */
#include "common/SpecialFile.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

bool isPipeOrSocket(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
#else
    Q_UNUSED(path);
    return false;
#endif
}
