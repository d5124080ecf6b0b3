#include "settings/SettingsStore.h"

#include "common/ProgramInfo.h"
#include "settings/InstalledProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString defaultSettingsPath(const QString &programFolder)
{
    // An installed program uses the configuration folder even for a user (root) who may write to its folder.
    const QFileInfo folder(programFolder);
    if (!programFolder.isEmpty() && folder.isDir() && folder.isWritable() && !isInstalledProgramFolder(programFolder))
        return QDir(programFolder).filePath(ProgramInfo::SettingsFileName);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(config).filePath(ProgramInfo::SettingsFileName);
}

QString settingsBackupPath(const QString &path)
{
    if (path.endsWith(QLatin1String("settings.xml")))
        return path.left(path.size() - 3) + QStringLiteral("bak");
    return path + QStringLiteral(".bak");
}

std::optional<QByteArray> readSettingsBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString writeSettingsBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size())
        return file.errorString();

    // Rotate only once the new content is safely written, just before it replaces the file.
    if (QFile::exists(path)) {
        const QString backup = settingsBackupPath(path);
        if (QFile::exists(backup) && !QFile::remove(backup))
            return QStringLiteral("cannot remove the old backup ") + backup;
        if (!QFile::rename(path, backup))
            return QStringLiteral("cannot rename the previous file to ") + backup;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
