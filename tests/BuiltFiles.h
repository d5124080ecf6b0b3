#pragma once

#include <QCoreApplication>
#include <QLatin1StringView>
#include <QString>

// A built program or a source file by its path from the test program's folder (tests/CMakeLists.txt
// defines them so): the same text in every checkout, found wherever the checkout lies.
inline QString fromTestFolder(const char *path)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1StringView(path);
}
