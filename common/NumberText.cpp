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

// 10^n exactly for the small n that rounding uses.
double powerOfTen(int n)
{
    return std::pow(10.0, n);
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
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double RoundSignificant(double x, int digits, int mode)
{
    if (x == 0)
        return 0;
    const int e = int(std::trunc(std::log10(std::fabs(x))));
    const int p = 1 - digits + e;
    // Scale by exact powers of ten: multiply for negative p, divide for positive.
    const double q = p < 0 ? x * powerOfTen(-p) : x / powerOfTen(p);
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
    return p < 0 ? r / powerOfTen(-p) : r * powerOfTen(p);
}
