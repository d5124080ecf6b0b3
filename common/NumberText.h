#pragma once

#include <QString>
#include <optional>

// The text of a number as the program shows and writes it: shortest decimal form with at most
// 15 significant digits, "." as decimal point, scientific ("1.5E-7") only below 0.00001 or
// beyond 15 integer digits.
QString generalNumberText(double value);

// The same text as ASCII into out, which holds at least GeneralNumberChars characters; returns
// how many it wrote (no terminator). Costs no allocation: for writing many numbers.
inline constexpr int GeneralNumberChars = 32;
int writeGeneralNumberText(double value, char *out);

// A number in the plain form only: optional sign, digits with an optional "." as decimal point,
// optional exponent ("e" or "E", optional sign, digits). Anything else (group separators, blanks,
// "inf", "nan", a value beyond the range of doubles) gives nothing.
std::optional<double> numberFromText(const QString &text);

// The same forms with a decimal comma in place of the point ("1,2345", "-0,5", "1,2E-06"), as a
// spreadsheet in a German or French locale writes them: one comma and no point. Nothing for any
// other text.
std::optional<double> numberFromDecimalCommaText(const QString &text);

enum RoundMode { RoundDown = 0, RoundNearest = 1, RoundOutward = 2 };

// Rounds to the given significant digits; the exponent is truncated toward zero, so magnitudes
// below 1 get one digit fewer. Any other mode rounds to nearest. Finite for every finite x:
// a result beyond the range of doubles gives x itself; 0, infinities and NaN come back unchanged.
double RoundSignificant(double x, int digits, int mode);
