/*
 * Tests that NumberForm::pack turns a number's text into an integer below 2^PackedBits, from which
 * NumberForm::text gives back the exact text and NumberForm::value gives its value. A table of
 * edge cases and fifty thousand random texts check the value against numberFromText bit for bit,
 * sign of zero included. A last test checks which packed texts have the layout of
 * generalNumberText and which equal it.
 */
#include "QtPrinters.h"
#include "TestNames.h"
#include "common/NumberText.h"
#include "logging/NumberForm.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// One table row: a label for test names, the text, and whether pack is expected to accept it.
struct FormCase {
    const char *what;
    const char *text;
    bool packs;
};

// Lets gtest print a failing case as its label and text instead of raw bytes.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.what << ": " << c.text;
}

class NumberForms : public ::testing::TestWithParam<FormCase> {};

// The rows sit on both sides of each limit pack has, for example "8589934591" (below 2^33) packs
// and "8589934592" does not, and four exponent digits pack while five do not.
const FormCase formCases[] = {
    {"the meter's reading", "1.00010e+00", true},
    {"the meter's negative reading", "-2.50000e-03", true},
    {"the meter's overload value", "9.90000e+37", false}, // beyond an exact power of ten: kept as text
    {"a spreadsheet's small number", "1.2E-06", true},
    {"a spreadsheet's large number", "6.02E+23", true},
    {"beyond ten to the twenty-second", "1E+23", false},
    {"a spreadsheet's scientific cell", "1.23E+05", true},
    {"an exponent of three digits", "1.5E-005", true},
    {"an exponent of four digits", "1.5e0007", true},
    {"an exponent of five digits", "1.5e00007", false},
    {"an exponent without a sign", "2e5", true},
    {"a zero exponent with a plus", "3.0e+00", true},
    {"a zero exponent with a minus", "3.0e-00", false},
    {"a mantissa of two integer digits", "12.5e3", true},
    {"a zero mantissa", "0.00e+00", true},
    {"trailing zeros", "120.50", true},
    {"a leading plus", "+5", true},
    {"a negative zero", "-0.0", true},
    {"a plain zero", "0", true},
    {"small decimals", "0.000123", true},
    {"nine digits", "123456.789", true},
    {"ten digits below 2^33", "8589934591", true},
    {"ten digits from 2^33", "8589934592", false},
    {"twenty-two decimals", "0.0000000000000000000001", true},
    {"twenty-three decimals", "0.00000000000000000000001", false},
    {"a leading zero", "01", false},
    {"a point without decimals", "1.", false},
    {"a point without integer digits", ".5", false},
    {"an exponent without digits", "1e", false},
    {"two signs", "+-1", false},
    {"a decimal comma", "1,5", true},
    {"a negative decimal comma", "-0,25", true},
    {"a decimal comma and trailing zeros", "120,50", true},
    {"a decimal comma with an exponent", "1,2E-06", false}, // kept as text, with its value
    {"a comma without decimals", "1,", false},
    {"a comma without integer digits", ",5", false},
    {"two commas", "1,2,3", false},
    {"a comma and a point", "1,2.5", false},
    {"blanks", " 1", false},
    {"dashes", "--", false},
    {"empty", "", false},
    {"a word", "VDC", false},
};

// Each instance is named after the row's what field through CaseNamedBy.
INSTANTIATE_TEST_SUITE_P(Cases, NumberForms, ::testing::ValuesIn(formCases), CaseNamedBy<&FormCase::what>());

} // namespace

TEST_P(NumberForms, PackedTextsReadBackExactlyWithTheirValue)
{
    const FormCase &c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    const std::optional<quint64> packed = NumberForm::pack(text);
    // Acceptance must match the row exactly; a text that is not packed ends the test here.
    ASSERT_EQ(packed.has_value(), c.packs);
    if (!packed)
        return;
    EXPECT_LT(*packed, quint64(1) << NumberForm::PackedBits);
    EXPECT_EQ(NumberForm::text(*packed), text);
    const double value = NumberForm::value(*packed);
    // A decimal comma is compared as a point, so "-0,25" must give the value of "-0.25".
    EXPECT_EQ(value, *numberFromText(QString(text).replace(u',', u'.'))); // a decimal comma reads as the point
    // The sign bit follows a leading minus, so "-0.0" must read back as negative zero and "0" as
    // positive zero.
    EXPECT_EQ(std::signbit(value), text.startsWith(u'-'));
    // The same from Latin-1 and UTF-8 views.
    EXPECT_EQ(NumberForm::pack(QLatin1StringView(c.text)), packed);
    EXPECT_EQ(NumberForm::pack(QUtf8StringView(c.text)), packed);
}

TEST(NumberForm, RandomNumberTextsReadBackExactlyWithTheCorrectlyRoundedValue)
{
    // A fixed seed gives the same fifty thousand texts on every run.
    std::mt19937_64 random(17);
    // Mantissas have 1 to 5 integer digits and 0 to 5 decimals; exponents run from -20 to 20,
    // written with 1 to 4 digits.
    std::uniform_int_distribution<int> digitCount(1, 5), decimals(0, 5), exponent(-20, 20), width(1, 4), digit(0, 9);
    int packedCount = 0;
    for (int i = 0; i < 50000; ++i) {
        QString mantissa;
        for (int d = digitCount(random); d > 0; --d)
            mantissa += QChar(u'0' + digit(random));
        // Leading zeros are stripped down to one digit, for example "007" to "7" and "000" to "0",
        // because pack refuses a leading zero such as "01".
        while (mantissa.size() > 1 && mantissa.startsWith(u'0'))
            mantissa.remove(0, 1);
        if (const int f = decimals(random); f > 0) {
            QString fraction;
            for (int d = 0; d < f; ++d)
                fraction += QChar(u'0' + digit(random));
            mantissa += u'.' + fraction;
        }
        // A quarter of the texts get a minus. Of the rest, one in eight gets a plus, from a second
        // draw.
        QString text = QString::fromLatin1(random() % 4 == 0 ? "-" : random() % 8 == 0 ? "+" : "") + mantissa;
        if (random() % 2) {
            const int e = exponent(random);
            const QString digits = QString::number(std::abs(e));
            // The exponent is zero-padded to the drawn width but never cut. An exponent of -7 with
            // width 3 gives "e-007", and 12 with width 1 stays "12".
            const qsizetype w = std::max<qsizetype>(width(random), digits.size());
            text += QString::fromLatin1(random() % 2 ? "E" : "e")
                + QString::fromLatin1(e < 0              ? "-"
                                          : random() % 2 ? "+"
                                                         : "")
                + QString(w - digits.size(), u'0') + digits;
        }
        const std::optional<quint64> packed = NumberForm::pack(text);
        // Texts pack refuses are skipped; the count below bounds how many that may be.
        if (!packed)
            continue;
        ++packedCount;
        ASSERT_EQ(NumberForm::text(*packed), text);
        // The value is compared exactly, so pack's value must round as numberFromText does.
        ASSERT_EQ(NumberForm::value(*packed), *numberFromText(text)) << text.toStdString();
    }
    // Nearly all of them are in reach (the others have ten digits from 2^33 on).
    EXPECT_GT(packedCount, 45000);
}

TEST(NumberForm, TheGeneralNumberTextsExponentLayoutIsRecognised)
{
    // Whether the text has the layout, and whether it is the general number text of its value.
    const struct {
        const char *text;
        bool mayBeGeneral;
        bool isGeneral;
    } cases[] = {
        {"1.5E-7", true, true},    {"1E20", true, true},           {"-2.25E-9", true, true},  {"1E15", true, true},
        {"1E-6", true, true},      {"9.87654321E-12", true, true}, {"1E5", true, false},      {"1E-5", true, false},
        {"9.5E14", true, false},   {"0E-7", true, false},          {"1.50E-7", false, false}, {"1.5E-07", false, false},
        {"1.5e-7", false, false},  {"1.5E+20", false, false},      {"15E-8", false, false},   {"+1.5E-7", false, false},
        {"0.00001", false, false},
    };
    for (const auto &c : cases) {
        // Every text here is assumed to pack, so the optional is dereferenced unchecked.
        const quint64 packed = *NumberForm::pack(QLatin1StringView(c.text));
        EXPECT_EQ(NumberForm::mayBeGeneralText(packed), c.mayBeGeneral) << c.text;
        EXPECT_EQ(NumberForm::isGeneralText(packed), c.isGeneral) << c.text;
        // For a general text, generalNumberText of its value reproduces it, for example
        // "9.87654321E-12". "1E5" has the layout but is not the general text of its value.
        if (c.isGeneral) {
            EXPECT_EQ(generalNumberText(NumberForm::value(packed)), c.text);
        }
    }
}
