#pragma once

#include <QAnyStringView>
#include <QString>
#include <QtGlobal>
#include <optional>

// A number written in a form of its own, as a meter ("1.00010e+00") or a spreadsheet ("1.2E-06",
// "120.50", "+5", "1,2345") writes it, packed into PackedBits bits: its digits, its decimals, its exponent and
// how each is written. It reads back as exactly the text it came from and gives the value that text
// reads as, so such a cell costs what a number costs.
namespace NumberForm {

inline constexpr int PackedBits = 52;
// Characters the longest packed number's text takes.
inline constexpr int MaxChars = 48;

// The packed form of a text that is an optional sign, digits without a needless leading zero, an
// optional "." with at least one decimal, and an optional exponent ("e" or "E", an optional sign, one
// to four digits, "-0" excepted), or the same without an exponent with a decimal comma in place of
// the "." ("1,2345", as a spreadsheet in a German or French locale writes it); with at most ten
// digits and its value an exact division or multiplication by a power of ten up to 10^22. Nothing
// for any other text.
std::optional<quint64> pack(QAnyStringView text);
// The value the text reads as, rounded correctly.
double value(quint64 packed);
// The text into out, which holds at least MaxChars characters; returns how many it wrote.
int write(quint64 packed, char *out);
QString text(quint64 packed);
// Whether the text has the layout of the general number text's exponent form ("1.5E-7"), so it may
// be that text.
bool mayBeGeneralText(quint64 packed);
// Whether the text is the general number text of its value, in its exponent form (values below
// 0.00001 or from 10^15 on): such a text is kept as the number.
bool isGeneralText(quint64 packed);

} // namespace NumberForm
