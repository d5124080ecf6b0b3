#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where the settings file lives: beside a portable program whose folder is writable, otherwise (an
// installed program, a read-only folder) in the user's configuration folder.
QString defaultSettingsPath(const QString &programFolder);

// The backup the previous file becomes: "K472_settings.xml" -> "K472_settings.bak".
QString settingsBackupPath(const QString &path);

// The file's bytes, or nothing when it cannot be opened.
std::optional<QByteArray> readSettingsBytes(const QString &path);

// Writes the file completely or not at all; the previous file becomes the backup.
// Returns an error text, empty on success.
QString writeSettingsBytes(const QString &path, const QByteArray &bytes);
