#pragma once

#include <QString>
#include <optional>

// A duration in milliseconds as "1d 0hr 00m 30s", "01hr 02m 05s", "01m 01s" or "05s".
QString TimeSpanText(qint64 milliseconds);

// The read-rate figure of a timer interval: "6.7/s", or "-- /s" below 2 ms.
QString readRateText(int intervalMs);

// The ten-character progress bar of a log transfer, the mark at the tick's position.
QString downloadProgressText(int tick);

// How many of the meter's log records have come in, after the progress bar: "  1234 of 5000 records".
QString downloadCountText(qint64 received, qint64 expected);

// A duration as a command line gives it: a number of seconds, minutes, hours or days ("90s", "15m",
// "8h", "3d", "1.5h"; a bare number is seconds), "." as the decimal point. Milliseconds, truncated;
// nothing for any other text, a negative number or more than 100 years.
std::optional<qint64> durationFromText(const QString &text);
