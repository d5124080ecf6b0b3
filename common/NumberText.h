#pragma once

#include <QString>
#include <optional>

// The text of a number as the program shows and writes it: shortest decimal form with at most
// 15 significant digits, "." as decimal point, scientific ("1.5E-7") only below 0.00001 or
// beyond 15 integer digits.
QString generalNumberText(double value);

// A number written with "." as decimal point and an optional exponent; nothing for anything else.
std::optional<double> numberFromText(const QString &text);

enum RoundMode { RoundDown = 0, RoundNearest = 1, RoundOutward = 2 };

// Rounds to the given significant digits; the exponent is truncated toward zero, so magnitudes
// below 1 get one digit fewer. Any other mode rounds to nearest.
double RoundSignificant(double x, int digits, int mode);
