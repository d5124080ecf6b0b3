/*
 * Recognises an installed program by a desktop entry file at a fixed path relative to its folder.
 */
#include "settings/InstalledProgram.h"

#include <QDir>
#include <QFileInfo>

bool isInstalledProgramFolder(const QString &programFolder)
{
    if (programFolder.isEmpty())
        return false;
    return QFileInfo(QDir(programFolder).filePath(QStringLiteral(K472_DESKTOP_ENTRY_FROM_BINDIR))).isFile();
}
