#pragma once

#include <QString>
#include <QStringList>

struct LogSummary;

// The columns of a statistics line.
inline const QStringList StatisticsHeadings = {QStringLiteral("Readings"),  QStringLiteral("Count"),   QStringLiteral("Mean"),
                                               QStringLiteral("Std. dev."), QStringLiteral("Minimum"), QStringLiteral("Maximum"),
                                               QStringLiteral("Time span")};

// One line of the statistics window: the readings' name and units, then count, mean, sample
// standard deviation, minimum, maximum and time span, numbers in the general number text; "--"
// where there is nothing to show.
QStringList statisticsLine(const QString &name, const QString &units, const LogSummary &summary);
