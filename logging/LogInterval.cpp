#include "logging/LogInterval.h"

#include "common/NumberText.h"

#include <QLocale>
#include <cmath>

namespace {
constexpr double MaxSeconds = 100000;

// Digits, "." and an exponent only: no group separators, so "0,25" and "1,000" are refused.
std::optional<double> secondsFromText(const QString &text)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A reading cycle in seconds, to the hundredth.
QString secondsText(int ms)
{
    return generalNumberText(std::round(ms / 10.0) / 100) + QStringLiteral(" s");
}

// Truncates toward zero the decimal number the user typed, not its nearest double: 1.005 s is
// 1005 ms even though 1.005 * 1000 comes out as 1004.99...
qint64 wholeMilliseconds(double seconds)
{
    const double magnitude = std::fabs(seconds);
    auto ms = qint64(magnitude * 1000);
    if (double(ms + 1) / 1000 <= magnitude)
        ++ms;
    return seconds < 0 ? -ms : ms;
}
} // namespace

QString logIntervalText(int intervalMs)
{
    return generalNumberText(intervalMs / 1000.0);
}

LogIntervalEntry readLogIntervalEntry(const QString &text)
{
    const std::optional<double> seconds = secondsFromText(text);
    if (!seconds)
        return {std::nullopt, QStringLiteral("Invalid entry\n\nSorry, but the entered value needs to be numeric in units of seconds."),
                std::nullopt};
    if (*seconds > MaxSeconds)
        return {std::nullopt, QStringLiteral("Invalid entry\n\nSorry, but the maximum value is 100000 seconds."), QStringLiteral("100000")};
    // Any negative interval logs at every tick, as zero does; the lowest is kept within range.
    return {int(wholeMilliseconds(std::max(*seconds, -MaxSeconds))), {}, std::nullopt};
}

QString logRhythmText(int intervalMs, ReadingCycle cycle)
{
    const QString every = cycle.measured ? QStringLiteral(", now about every ") + secondsText(cycle.ms)
                                         : QStringLiteral(" (") + secondsText(cycle.ms) + QStringLiteral(" or longer)");
    if (intervalMs <= 0)
        return QStringLiteral("A reading at every reading cycle of the meter") + every + QLatin1Char('.');
    if (intervalMs < cycle.ms)
        return QStringLiteral("Shorter than the reading cycle: a reading at every cycle") + every + QLatin1Char('.');
    return QStringLiteral("A reading every ") + logIntervalText(intervalMs) + QStringLiteral(" s.");
}
