#include "logging/LogStatistics.h"

#include "common/NumberText.h"
#include "logging/LogSummary.h"

QStringList statisticsLine(const QString &name, const QString &units, const LogSummary &summary)
{
    const QString title = units.isEmpty() ? name : name + QStringLiteral(" (") + units + QLatin1Char(')');
    if (summary.count == 0)
        return {title,
                QStringLiteral("0"),
                QStringLiteral("--"),
                QStringLiteral("--"),
                QStringLiteral("--"),
                QStringLiteral("--"),
                QStringLiteral("--")};
    const std::optional<double> deviation = summary.standardDeviation();
    return {title,
            QString::number(summary.count),
            generalNumberText(summary.mean),
            deviation ? generalNumberText(*deviation) : QStringLiteral("--"),
            generalNumberText(summary.min),
            generalNumberText(summary.max),
            generalNumberText(summary.timeSpan()) + QStringLiteral(" s")};
}
