/*
 * Formats durations, read rates and log-transfer progress for display, and parses command-line
 * durations into milliseconds. TimeSpanText and durationFromText run in opposite directions but
 * are independent; readRateText relies on the rounding and number text of NumberText.
 */
#include "common/TimeSpan.h"

#include "common/NumberText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {
QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

QString TimeSpanText(qint64 m)
{
    qint64 s = m / 1000;
    QString days, hours, minutes;
    // Days are split off first. For 90061000 ms, s is 90061 and the day leaves 3661 s, which gives
    // "1d 01hr 01m 01s".
    if (m >= 86400000) {
        days = QString::number(m / 86400000) + QStringLiteral("d ");
        s %= 86400;
    }
    if (s >= 3600) {
        hours = twoDigits(s / 3600) + QStringLiteral("hr ");
        s %= 3600;
    } else if (!days.isEmpty()) {
        hours = QStringLiteral("0hr ");
    }
    if (s >= 60) {
        minutes = twoDigits(s / 60) + QStringLiteral("m ");
        s %= 60;
    } else if (!hours.isEmpty()) {
        minutes = QStringLiteral("00m ");
    }
    return days + hours + minutes + twoDigits(s) + QLatin1Char('s');
}

QString readRateText(int intervalMs)
{
    if (intervalMs < 2)
        return QStringLiteral("-- /s");
    // For 150 ms, 1000/150 is 6.666..., which rounds to two significant digits as 6.7 and gives
    // "6.7/s".
    return generalNumberText(RoundSignificant(1000.0 / intervalMs, 2, RoundNearest)) + QStringLiteral("/s");
}

QString downloadProgressText(int tick)
{
    QString bar(10, QLatin1Char('-'));
    // Out-of-range ticks pin the mark to an end: -3 marks the first character and 12 marks the
    // last.
    bar[std::clamp(tick, 0, 9)] = QLatin1Char('|');
    return bar;
}

QString downloadCountText(qint64 received, qint64 expected)
{
    return QStringLiteral("  ") + QString::number(received) + QStringLiteral(" of ") + QString::number(expected)
        + QStringLiteral(" records");
}

std::optional<qint64> durationFromText(const QString &text)
{
    struct Unit {
        QChar suffix;
        double ms;
    };
    static const Unit units[] = {
        {QLatin1Char('s'), 1e3}, {QLatin1Char('m'), 60e3}, {QLatin1Char('h'), 3600e3}, {QLatin1Char('d'), 86400e3}};
    // Checking against this bound before the cast keeps the qint64 conversion in range.
    constexpr double MostMs = 100 * 365.25 * 86400e3;

    QStringView number(text);
    double unitMs = 1e3;
    // Only one suffix is removed, so "5hm" keeps an "h" and fails the digit check.
    for (const Unit &unit : units)
        if (number.endsWith(unit.suffix)) {
            unitMs = unit.ms;
            number.chop(1);
            break;
        }
    // Digits and "." only: no sign, exponent, blank or group separator.
    if (number.isEmpty() || !std::all_of(number.begin(), number.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        }))
        return std::nullopt;
    bool ok = false;
    // The character check lets "1.2.3" or "." through, but the C locale's conversion rejects them
    // through ok.
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value) || value * unitMs > MostMs)
        return std::nullopt;
    // The cast truncates: "1.5h" is 1.5 × 3600000, which is 5400000 ms.
    return qint64(value * unitMs);
}
