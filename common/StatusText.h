#pragma once

#include <QString>

// The status line shows one line: trimmed, each line break replaced by a blank.
QString statusLineText(const QString &text);

// Trims blanks and control characters at both ends.
QString trimControl(const QString &text);
