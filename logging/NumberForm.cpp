#include "logging/NumberForm.h"

#include <charconv>
#include <type_traits>

// Layout of the packed bits, from the lowest: the digits as one whole number (33 bits), the
// exponent plus 64 (7), the decimals (5), the exponent's digit count less one (2), then one bit
// each for a "-", a "+", an exponent, an upper-case "E" and a "+" before the exponent. Without an
// exponent the bit of the upper-case "E" means a decimal comma.
namespace {

constexpr int DigitBits = 33;
constexpr quint64 MaxDigits = (quint64(1) << DigitBits) - 1;
constexpr int ExponentShift = DigitBits;
constexpr int ExponentBias = 64;
constexpr int DecimalsShift = ExponentShift + 7;
constexpr int MaxDecimals = 31;
constexpr int WidthShift = DecimalsShift + 5;
constexpr int MaxExponentWidth = 4;
constexpr quint64 Negative = quint64(1) << (WidthShift + 2);
constexpr quint64 Plus = Negative << 1;
constexpr quint64 Scientific = Negative << 2;
constexpr quint64 UpperE = Negative << 3;
constexpr quint64 ExponentPlus = Negative << 4;
constexpr quint64 DecimalComma = UpperE; // without Scientific
static_assert(ExponentPlus << 1 == quint64(1) << NumberForm::PackedBits);

// Powers of ten a double holds exactly: a whole number below 2^53 multiplied or divided by one of
// them in one step is the correctly rounded value of the decimal.
constexpr int MaxExactPower = 22;
constexpr double PowersOfTen[MaxExactPower + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

struct Unpacked {
    quint64 digits;
    int exponent;
    int decimals;
    int exponentWidth;
};

Unpacked unpack(quint64 packed)
{
    return {packed & MaxDigits, int((packed >> ExponentShift) & 0x7F) - ExponentBias, int((packed >> DecimalsShift) & 0x1F),
            int((packed >> WidthShift) & 0x3) + 1};
}

template <typename Char>
std::optional<quint64> packChars(const Char *text, qsizetype size)
{
    const auto at = [text](qsizetype k) { return char16_t(std::make_unsigned_t<Char>(text[k])); };
    const auto isDigit = [&](qsizetype k) { return k < size && at(k) >= u'0' && at(k) <= u'9'; };
    quint64 packed = 0;
    quint64 digits = 0;
    qsizetype i = 0;
    if (i < size && (at(i) == u'-' || at(i) == u'+'))
        packed |= at(i++) == u'-' ? Negative : Plus;
    // Takes the digits from i on into digits; false when they grow beyond what fits.
    const auto takeDigits = [&] {
        for (; isDigit(i); ++i) {
            digits = digits * 10 + (at(i) - u'0');
            if (digits > MaxDigits)
                return false;
        }
        return true;
    };
    const qsizetype integerStart = i;
    if (!takeDigits())
        return std::nullopt;
    const qsizetype integerDigits = i - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && at(integerStart) == u'0'))
        return std::nullopt;
    int decimals = 0;
    bool comma = false;
    if (i < size && (at(i) == u'.' || at(i) == u',')) {
        comma = at(i) == u',';
        const qsizetype decimalsStart = ++i;
        if (!takeDigits() || i == decimalsStart || i - decimalsStart > MaxDecimals)
            return std::nullopt;
        decimals = int(i - decimalsStart);
    }
    int exponent = 0;
    if (i < size && (at(i) == u'e' || at(i) == u'E')) {
        // A decimal comma with an exponent has no bit of its own: such a text stays a text.
        if (comma)
            return std::nullopt;
        packed |= Scientific | (at(i++) == u'E' ? UpperE : 0);
        bool negativeExponent = false;
        if (i < size && (at(i) == u'-' || at(i) == u'+')) {
            negativeExponent = at(i) == u'-';
            packed |= at(i++) == u'+' ? ExponentPlus : 0;
        }
        const qsizetype exponentStart = i;
        for (; isDigit(i) && i - exponentStart < MaxExponentWidth; ++i)
            exponent = exponent * 10 + (at(i) - u'0');
        const qsizetype width = i - exponentStart;
        // "e-0" would read back without its "-".
        if (width == 0 || isDigit(i) || (negativeExponent && exponent == 0))
            return std::nullopt;
        exponent = negativeExponent ? -exponent : exponent;
        if (exponent - decimals < -MaxExactPower || exponent - decimals > MaxExactPower)
            return std::nullopt;
        packed |= quint64(width - 1) << WidthShift;
    } else if (decimals > MaxExactPower) {
        return std::nullopt;
    }
    if (i != size)
        return std::nullopt;
    if (comma)
        packed |= DecimalComma;
    return packed | digits | quint64(exponent + ExponentBias) << ExponentShift | quint64(decimals) << DecimalsShift;
}

int digitCount(quint64 n)
{
    int count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

} // namespace

namespace NumberForm {

std::optional<quint64> pack(QAnyStringView text)
{
    return text.visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return packChars(view.utf16(), view.size());
        else
            return packChars(view.data(), view.size());
    });
}

double value(quint64 packed)
{
    const Unpacked u = unpack(packed);
    const int power = u.exponent - u.decimals;
    const double magnitude = power < 0 ? double(u.digits) / PowersOfTen[-power] : double(u.digits) * PowersOfTen[power];
    return packed & Negative ? -magnitude : magnitude;
}

int write(quint64 packed, char *out)
{
    const Unpacked u = unpack(packed);
    int size = 0;
    if (packed & (Negative | Plus))
        out[size++] = packed & Negative ? '-' : '+';
    // The digits, with zeros before them up to one integer digit: "0.05" is 5 with two decimals.
    char digits[MaxChars];
    int count = 0;
    const int shortest = digitCount(u.digits);
    for (; count < u.decimals + 1 - shortest; ++count)
        digits[count] = '0';
    count = int(std::to_chars(digits + count, digits + sizeof digits, u.digits).ptr - digits);
    const int integerDigits = count - u.decimals;
    const char point = (packed & (Scientific | DecimalComma)) == DecimalComma ? ',' : '.';
    for (int k = 0; k < count; ++k) {
        if (k == integerDigits)
            out[size++] = point;
        out[size++] = digits[k];
    }
    if (packed & Scientific) {
        out[size++] = packed & UpperE ? 'E' : 'e';
        if (u.exponent < 0 || packed & ExponentPlus)
            out[size++] = u.exponent < 0 ? '-' : '+';
        const int magnitude = u.exponent < 0 ? -u.exponent : u.exponent;
        for (int zeros = u.exponentWidth - digitCount(quint64(magnitude)); zeros > 0; --zeros)
            out[size++] = '0';
        size = int(std::to_chars(out + size, out + MaxChars, magnitude).ptr - out);
    }
    return size;
}

QString text(quint64 packed)
{
    char chars[MaxChars];
    return QString::fromLatin1(chars, write(packed, chars));
}

bool mayBeGeneralText(quint64 packed)
{
    const Unpacked u = unpack(packed);
    const int magnitude = u.exponent < 0 ? -u.exponent : u.exponent;
    return (packed & (Scientific | UpperE | ExponentPlus | Plus)) == (Scientific | UpperE)
        && u.exponentWidth == digitCount(quint64(magnitude)) && digitCount(u.digits) == u.decimals + 1
        && (u.decimals == 0 || u.digits % 10 != 0);
}

bool isGeneralText(quint64 packed)
{
    // The digits of a text of at most ten digits (as packed) read back as themselves; the general
    // number text writes the exponent form with one digit before the point, that digit not 0.
    const Unpacked u = unpack(packed);
    return mayBeGeneralText(packed) && u.digits != 0 && (u.exponent < -5 || u.exponent >= 15);
}

} // namespace NumberForm
