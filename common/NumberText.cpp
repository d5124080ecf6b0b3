#include "common/NumberText.h"

#include <QLocale>
#include <cmath>

namespace {

QString stripZeros(QString text)
{
    const qsizetype exponent = text.indexOf(QLatin1Char('E'));
    QString mantissa = exponent < 0 ? text : text.left(exponent);
    const QString tail = exponent < 0 ? QString() : text.mid(exponent);
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
    }
    return mantissa + tail;
}

// x * 10^n, in steps that stay within the range of doubles for any finite x.
double scaleByPowerOfTen(double x, int n)
{
    constexpr int Step = 300;
    for (; n > Step; n -= Step)
        x *= 1e300;
    for (; n < -Step; n += Step)
        x /= 1e300;
    // Multiply by or divide by an exact power of ten.
    return n < 0 ? x / std::pow(10.0, -n) : x * std::pow(10.0, n);
}

qsizetype digitsAt(const QString &text, qsizetype i)
{
    const qsizetype start = i;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
        ++i;
    return i - start;
}

// Optional sign, digits with an optional "." among or after them, optional exponent: nothing else.
bool isPlainNumber(const QString &text)
{
    qsizetype i = 0;
    const auto skipSign = [&] {
        if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
            ++i;
    };
    skipSign();
    qsizetype mantissaDigits = digitsAt(text, i);
    i += mantissaDigits;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        const qsizetype decimals = digitsAt(text, i + 1);
        mantissaDigits += decimals;
        i += 1 + decimals;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        skipSign();
        const qsizetype exponentDigits = digitsAt(text, i);
        if (exponentDigits == 0)
            return false;
        i += exponentDigits;
    }
    return i == text.size();
}

} // namespace

QString generalNumberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return value > 0 ? QStringLiteral("INF") : value < 0 ? QStringLiteral("-INF") : QStringLiteral("NAN");
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        const int integerDigits = int(std::floor(std::log10(magnitude))) + 1;
        const int decimals = std::clamp(15 - integerDigits, 0, 20);
        const QString text = QString::number(value, 'f', decimals);
        // Rounding may have carried into a sixteenth integer digit.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const qsizetype integerPart = (point < 0 ? text.size() : point) - (value < 0 ? 1 : 0);
        if (integerPart <= 15)
            return stripZeros(text);
    }
    QString text = QString::number(value, 'E', 14); // d.ddddddddddddddE+xx
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    const int exponent = text.mid(e + 1).toInt();
    return stripZeros(text.left(e)) + QLatin1Char('E') + QString::number(exponent);
}

std::optional<double> numberFromText(const QString &text)
{
    if (!isPlainNumber(text))
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double RoundSignificant(double x, int digits, int mode)
{
    if (x == 0 || !std::isfinite(x))
        return x;
    const int e = int(std::trunc(std::log10(std::fabs(x))));
    const int p = 1 - digits + e;
    const double q = scaleByPowerOfTen(x, -p);
    double r;
    switch (mode) {
    case RoundOutward:
        r = std::trunc(q) + (x > 0 ? 1 : -1);
        break;
    case RoundDown:
        r = std::trunc(q);
        break;
    default:
        r = x > 0 ? std::trunc(q + 0.5) : std::trunc(q - 0.5);
        break;
    }
    const double rounded = scaleByPowerOfTen(r, p);
    // Rounding outward from the largest doubles has nowhere to go.
    return std::isfinite(rounded) ? rounded : x;
}
