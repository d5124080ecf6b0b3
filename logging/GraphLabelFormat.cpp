/*
 * Formats point labels: numbers get comma-grouped thousands and trimmed trailing decimal zeros,
 * and time and value are joined by a space.
 */
#include "logging/GraphLabelFormat.h"

#include <QLocale>
#include <cmath>

QString groupedNumber(double value, int maxDecimals)
{
    if (!std::isfinite(value))
        return QLocale::c().toString(value);
    QString digits = QString::number(std::abs(value), 'f', maxDecimals);
    if (digits.contains(QLatin1Char('.'))) {
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    // For 1234567.5 the integer part ends at 7, so commas go in at 4 and then 1, giving
    // 1,234,567.5.
    for (qsizetype i = (point < 0 ? digits.size() : point) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    // A negative value that rounds to 0 gets no minus sign.
    const bool zero = digits == QLatin1String("0");
    return value < 0 && !zero ? QLatin1Char('-') + digits : digits;
}

QString pointLabelText(double time, double value, int valueDecimals)
{
    return groupedNumber(time, DefaultValueDecimals) + QLatin1Char(' ') + groupedNumber(value, valueDecimals);
}
