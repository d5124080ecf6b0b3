#pragma once

#include "common/ConnectionTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool operator==(const WindowPlace &) const = default;
};

// Everything the settings file carries between runs.
struct SettingsValues {
    QString idn;
    ConnectionSettings connection;
    int logInterval = 0;
    int mainLeft = 0;
    int mainTop = 0;
    WindowPlace logger;
    WindowPlace graph;
};

// Screen and main-window sizes the reader keeps restored places within.
struct ScreenLimits {
    int screenWidth = 0;
    int screenHeight = 0;
    int mainWidth = 0;
    int mainHeight = 0;
};

// Text between the first "<name>" and the first "</name>", trimmed; "" when either is missing.
QString tagValue(const QString &name, const QString &text);
// Not empty, and only decimal digits or "-".
bool isIntegerText(const QString &text);
// 2 for "2", otherwise 1 (serial).
int connectionKindFromText(const QString &text);

// The document, every line ended by CR LF.
QString settingsDocument(const SettingsValues &values, const QDateTime &saved);
// UTF-16 little-endian with its byte-order mark.
QByteArray encodeSettingsFile(const QString &document);
// The text of a settings file's bytes; the first four bytes (mark and "<") are skipped.
QString decodeSettingsFile(const QByteArray &bytes);

// Reads a document into values; false (and nothing read) without settings and interface sections.
bool applySettingsText(const QString &text, SettingsValues &values, const ScreenLimits &limits);
