/*
 * Formats a LogSummary into the seven text cells of StatisticsHeadings. Mean and deviation are
 * rounded by figureText, while minimum and maximum print as logged.
 */
#include "logging/LogStatistics.h"

#include "common/NumberText.h"
#include "logging/LogSummary.h"

#include <cmath>

namespace {

// A figure computed from the readings, to one decimal finer than the finest of them.
QString figureText(double value, int decimals)
{
    // With 2-decimal readings the scale is 10^3, so 12.34567 becomes 12.346; the decimals are
    // capped at LogSummary::MaxDecimals.
    const double scale = std::pow(10.0, std::min(decimals + 1, LogSummary::MaxDecimals));
    const double rounded = std::round(value * scale) / scale;
    // When scaling overflows or the value is NaN, the rounded result is not finite and the
    // unrounded value is printed.
    return generalNumberText(std::isfinite(rounded) ? rounded : value);
}

} // namespace

QString keySpanText(double lower, double upper, PointKey key)
{
    if (key == PointKey::RecordNumber)
        return QStringLiteral("records %1 to %2").arg(generalNumberText(lower), generalNumberText(upper));
    return QStringLiteral("%1 s to %2 s").arg(generalNumberText(lower), generalNumberText(upper));
}

QStringList statisticsLine(const QString &name, const QString &units, const LogSummary &summary, PointKey key)
{
    const QString title = units.isEmpty() ? name : name + QStringLiteral(" (") + units + QLatin1Char(')');
    // Seven cells are still returned, so the line keeps its columns.
    if (summary.count == 0)
        return {title,
                QStringLiteral("0"),
                QStringLiteral("--"),
                QStringLiteral("--"),
                QStringLiteral("--"),
                QStringLiteral("--"),
                QStringLiteral("--")};
    const std::optional<double> deviation = summary.standardDeviation();
    const auto deviationText = [&]() -> QString {
        if (!deviation)
            return QStringLiteral("--");
        // Readings near the ends of the doubles can spread wider than the doubles reach.
        if (!std::isfinite(*deviation))
            return QStringLiteral("out of range");
        return figureText(*deviation, summary.decimals);
    };
    // Record numbers show as a range, while time shows as the span's length in seconds.
    const QString span = key == PointKey::RecordNumber ? keySpanText(summary.firstTime, summary.lastTime, key)
                                                       : generalNumberText(summary.timeSpan()) + QStringLiteral(" s");
    return {title,
            QString::number(summary.count),
            figureText(summary.mean(), summary.decimals),
            deviationText(),
            generalNumberText(summary.min),
            generalNumberText(summary.max),
            span};
}
