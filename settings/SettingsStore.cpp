#include "settings/SettingsStore.h"

#include "common/ProgramInfo.h"
#include "common/Utf16TextFile.h"
#include "settings/InstalledProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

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

namespace {

QString cannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("Cannot read the settings file ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") + why;
}

// What no settings file looks like, in the order the checks are made.
struct ContentRule {
    bool (*fails)(const QByteArray &bytes);
    const char *why;
};

const ContentRule contentRules[] = {
    {[](const QByteArray &bytes) { return bytes.isEmpty(); }, "it is empty"},
    {[](const QByteArray &bytes) { return !bytes.startsWith(Utf16Text::ByteOrderMark); }, "it is not UTF-16 text"},
    {[](const QByteArray &bytes) { return bytes.size() % 2 != 0; }, "it is damaged (an odd number of bytes)"},
};

// Reads a settings file into values; returns why it cannot be used, empty when it loaded.
QString readSettingsValues(const QString &path, SettingsValues &values, const ScreenLimits &limits)
{
    const SettingsFileText file = readSettingsFile(path);
    if (!file.error.isEmpty())
        return file.error;
    if (!applySettingsText(file.text, values, limits))
        return cannotRead(path, QStringLiteral("it holds no settings"));
    return {};
}

} // namespace

SettingsFileText readSettingsFile(const QString &path)
{
    if (QFileInfo(path).isDir())
        return {QString(), cannotRead(path, QStringLiteral("it is a folder"))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QString(), cannotRead(path, file.errorString())};
    if (file.size() > MaxSettingsFileSize)
        return {QString(), cannotRead(path, QStringLiteral("it is too large to be a settings file"))};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return {QString(), cannotRead(path, file.errorString())};
    for (const ContentRule &rule : contentRules)
        if (rule.fails(bytes))
            return {QString(), cannotRead(path, QLatin1String(rule.why))};
    const qsizetype mark = Utf16Text::ByteOrderMark.size();
    QString text((bytes.size() - mark) / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData() + mark, text.size(), text.data());
    return {text, QString()};
}

SettingsLoad loadSettings(const QString &path, SettingsValues &values, const ScreenLimits &limits)
{
    const QString error = readSettingsValues(path, values, limits);
    if (error.isEmpty())
        return {true, false, {}};
    const QString backup = settingsBackupPath(path);
    if (!QFileInfo::exists(backup)) {
        // Without a file and a backup this is the first start: nothing was saved yet.
        return {false, false, QFileInfo::exists(path) ? QStringList{error} : QStringList{}};
    }
    const QString backupError = readSettingsValues(backup, values, limits);
    if (backupError.isEmpty())
        return {true, true, {error}};
    return {false, false, {error, backupError}};
}

QString saveSettings(const QString &path, const SettingsValues &values, const QDateTime &saved)
{
    // A file that does not load is no backup worth keeping: it is replaced, and the backup stays.
    SettingsValues previous;
    const bool rotate = readSettingsValues(path, previous, {}).isEmpty();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeTextFile(path, rotate ? settingsBackupPath(path) : QString(), settingsLines(values, saved));
}
