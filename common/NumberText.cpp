#include "common/NumberText.h"

#include <QByteArray>
#include <QLocale>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// Drops the zeros that end the decimals of a mantissa, and its point when nothing follows it.
char *stripZeros(char *begin, char *end)
{
    if (std::find(begin, end, '.') == end)
        return end;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    return end;
}

// Whether value lies exactly halfway between two neighbouring multiples of 10^-decimals
// (decimals may be negative). There the standard library rounds to even and Qt away from zero.
bool isHalfway(double value, int decimals)
{
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    quint64 mantissa = quint64(std::ldexp(fraction, 53));
    if (mantissa == 0)
        return false;
    // value = mantissa * 2^power with an odd mantissa; halfway when 2 * value * 10^decimals is odd.
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    const int power = exponent - 53 + zeros;
    if (decimals >= 0)
        return power + 1 + decimals == 0;
    const int n = -decimals;
    if (power + 1 != n || n > 22)
        return false;
    quint64 fives = 1;
    for (int i = 0; i < n; ++i)
        fives *= 5;
    return mantissa % fives == 0;
}

// value with the given decimals, rounded as Qt rounds (halfway away from zero), into buffer;
// returns the end.
char *writeFixed(double value, int decimals, char *buffer, qsizetype size)
{
    if (isHalfway(value, decimals)) {
        const QByteArray text = QByteArray::number(value, 'f', decimals);
        return std::copy(text.begin(), text.end(), buffer);
    }
    return std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, decimals).ptr;
}

int copyChars(const char *begin, const char *end, char *out)
{
    std::copy(begin, end, out);
    return int(end - begin);
}

// The shortest digits that read back as value, when there are at most 15 of them: then they are
// also value rounded to 15 significant digits (for a double of full precision, not a subnormal
// one), and the text is laid out from them directly. 0 when it takes the long way.
int writeFromShortestDigits(double value, char *out)
{
    if (std::fabs(value) < std::numeric_limits<double>::min())
        return 0;
    char buffer[64];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char *e = std::find<const char *>(buffer, end, 'e');
    const char *first = buffer + (value < 0 ? 1 : 0);
    char digits[20];
    int count = 0;
    for (const char *c = first; c < e; ++c) {
        if (*c == '.')
            continue;
        if (count == 15)
            return 0;
        digits[count++] = *c;
    }
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);

    int size = 0;
    if (value < 0)
        out[size++] = '-';
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-5 || magnitude >= 1e15) {
        out[size++] = digits[0];
        if (count > 1) {
            out[size++] = '.';
            size += copyChars(digits + 1, digits + count, out + size);
        }
        out[size++] = 'E';
        return int(std::to_chars(out + size, out + GeneralNumberChars, exponent).ptr - out);
    }
    if (exponent < 0) {
        out[size++] = '0';
        out[size++] = '.';
        size += int(std::fill_n(out + size, -exponent - 1, '0') - (out + size));
        return size + copyChars(digits, digits + count, out + size);
    }
    const int integerDigits = exponent + 1;
    for (int i = 0; i < integerDigits; ++i)
        out[size++] = i < count ? digits[i] : '0';
    if (count > integerDigits) {
        out[size++] = '.';
        size += copyChars(digits + integerDigits, digits + count, out + size);
    }
    return size;
}

} // namespace

int writeGeneralNumberText(double value, char *out)
{
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    if (!std::isfinite(value)) {
        const std::string_view word = value > 0 ? "INF" : value < 0 ? "-INF" : "NAN";
        return copyChars(word.data(), word.data() + word.size(), out);
    }
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return int(std::to_chars(out, out + GeneralNumberChars, qint64(value)).ptr - out);
    if (const int size = writeFromShortestDigits(value, out))
        return size;
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        const int integerDigits = int(std::floor(std::log10(magnitude))) + 1;
        const int decimals = std::clamp(15 - integerDigits, 0, 20);
        char *end = writeFixed(value, decimals, buffer, sizeof buffer);
        // Rounding may have carried into a sixteenth integer digit.
        const qsizetype integerPart = (std::find(buffer, end, '.') - buffer) - (value < 0 ? 1 : 0);
        if (integerPart <= 15)
            return copyChars(buffer, stripZeros(buffer, end), out);
    }
    // d.ddddddddddddddde+xx
    char *end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    char *e = std::find(buffer, end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    if (isHalfway(value, 14 - exponent)) {
        const QByteArray text = QByteArray::number(value, 'e', 14);
        end = std::copy(text.begin(), text.end(), buffer);
        e = std::find(buffer, end, 'e');
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    }
    int size = copyChars(buffer, stripZeros(buffer, e), out);
    out[size++] = 'E';
    return int(std::to_chars(out + size, out + GeneralNumberChars, exponent).ptr - out);
}

QString generalNumberText(double value)
{
    char text[GeneralNumberChars];
    return QString::fromLatin1(text, writeGeneralNumberText(value, text));
}

namespace {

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

std::optional<double> numberFromDecimalCommaText(const QString &text)
{
    if (text.count(u',') != 1 || text.contains(u'.'))
        return std::nullopt;
    return numberFromText(QString(text).replace(u',', u'.'));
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
