#pragma once

#include "settings/SettingsDocument.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Where the settings file lives: beside a portable program whose folder is writable, otherwise (an
// installed program, a read-only folder) in the user's configuration folder.
QString defaultSettingsPath(const QString &programFolder);

// The backup the previous file becomes: "K472_settings.xml" -> "K472_settings.bak".
QString settingsBackupPath(const QString &path);

// A settings file is far smaller than this; anything larger is not one.
inline constexpr qint64 MaxSettingsFileSize = 1024 * 1024;

// The document of a settings file: UTF-16 little-endian after its byte-order mark.
struct SettingsFileText {
    QString text;
    QString error; // names the file and says why it cannot be used; empty when text holds the document
};
SettingsFileText readSettingsFile(const QString &path);
// The document in the bytes of a settings file; when they hold none, *why says what is wrong with
// them ("it is empty", ...) and the result is empty.
QString settingsTextFromBytes(const QByteArray &bytes, QString *why);

// What start-up restored.
struct SettingsLoad {
    bool loaded = false; // values were read, from the file or, when it cannot be used, its backup
    bool fromBackup = false;
    QStringList problems; // each names a file and says what is wrong with it
};

// Reads the file into values; a file that cannot be used is reported and its backup tried.
// A missing file without a backup (the first start) is no problem.
SettingsLoad loadSettings(const QString &path, SettingsValues &values, const ScreenLimits &limits);

// Writes the settings file completely or not at all. The previous file becomes the backup only
// when it is a settings file that loads, so a damaged file never replaces a good backup.
// Returns an error text naming the file and the reason, empty on success.
QString saveSettings(const QString &path, const SettingsValues &values, const QDateTime &saved);
