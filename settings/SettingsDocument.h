#pragma once

#include "common/ConnectionTypes.h"
#include "common/WindowPlace.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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

// An identification longer than this is stored cut to this length.
inline constexpr int MaxStoredIdnLength = 256;

// The document's lines. Text values are written with "&", "<" and ">" escaped, so a value
// always reads back as itself; the identification is bounded.
QStringList settingsLines(const SettingsValues &values, const QDateTime &saved);

// Reads a document into values; false (and nothing read) without settings and interface sections.
// The log windows' places, restored or by default beside the main window, are kept on the screen
// and no larger than it.
bool applySettingsText(const QString &text, SettingsValues &values, const ScreenLimits &limits);
