#pragma once

#include "logging/LogPoints.h"

#include <QString>
#include <QStringList>

struct LogSummary;

// The columns of a statistics line.
inline const QStringList StatisticsHeadings = {QStringLiteral("Readings"),  QStringLiteral("Count"),   QStringLiteral("Mean"),
                                               QStringLiteral("Std. dev."), QStringLiteral("Minimum"), QStringLiteral("Maximum"),
                                               QStringLiteral("Span")};

// One line of the statistics window: the readings' name and units, then count, mean, sample
// standard deviation, minimum, maximum and the span along the graph's bottom axis (time, or the
// records of the meter's log); "--" where there is nothing to show. Minimum and maximum are
// readings and show as logged; mean and deviation are rounded to one decimal finer than the
// finest reading.
QStringList statisticsLine(const QString &name, const QString &units, const LogSummary &summary, PointKey key = PointKey::ElapsedTime);

// A stretch of the graph's bottom axis in words: "2.5 s to 5.5 s", or "records 3 to 9".
QString keySpanText(double lower, double upper, PointKey key);
