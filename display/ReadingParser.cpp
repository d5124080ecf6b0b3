/*
 * Turns one reading reply, a value token followed by a space and the units, into the texts and
 * value of a display slot. ParseReading first marks the slot invalid and records the units. It
 * then checks for status words, enforces the slot's units lock, converts the number and
 * range-checks it. For the main slot it updates the running maximum and minimum, and finally calls
 * FormatReading. FormatReading folds an SI prefix into the units and pads the number to the
 * meter's digit count. A rejected reply shows "--", sets resyncNeeded, and returns messages in
 * ParseOutcome for the window.
 */
#include "display/ReadingParser.h"

#include "common/StatusText.h"
#include "common/NumberText.h"

#include <cmath>

namespace {

struct StatusWord {
    const char *token;
    const char *text;
};

// An empty token shows "--", the same as RANGE. The other status words map to short display words.
const StatusWord statusWords[] = {
    {"", "--"}, {"OVLOAD", "OVER"}, {"-OVLOAD", "-OVER"}, {"OVFLOW", "OVERFL"}, {"-OVFLOW", "-OVERFL"}, {"RANGE", "--"}, {"OPEN", "OPEN"},
};

struct Prefix {
    const char *symbol;
    double scale;
};

// The SI prefix of a magnitude; the first row that holds applies.
Prefix prefixFor(double a)
{
    // The caller passes a magnitude. Large values are tested first, then small ones from smallest
    // up. For example, 0.0047 falls in "m" and is scaled to 4.7, 4.7e-5 falls in the micro row and
    // becomes 47, and 0 keeps no prefix.
    if (a >= 1e6)
        return {"M", 1e-6};
    if (a >= 1e3)
        return {"k", 1e-3};
    if (a > 0 && a < 1e-9)
        return {"p", 1e12};
    if (a > 0 && a < 1e-6)
        return {"n", 1e9};
    if (a > 0 && a < 1e-3)
        return {"\u03BC", 1e6};
    if (a > 0 && a < 1)
        return {"m", 1e3};
    return {"", 1};
}

// Counts the mantissa digits after dropping '.' and '-', leaving out leading zeros, and caps the
// result at 6. For example, "-0.012300e0" becomes "0012300", whose two leading zeros leave 5. A
// token without a lowercase 'e' gives 0, which tells FormatReading not to pad.
int significantDigits(const QString &token)
{
    QString digits = token;
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char('-'));
    const qsizetype e = digits.indexOf(QLatin1Char('e'));
    digits = e < 0 ? QString() : digits.left(e);
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return int(std::min<qsizetype>(digits.size() - zeros, 6));
}

// NaN fails both comparisons and infinity exceeds LargestReading, so neither counts as a reading.
bool isMeterReading(double value)
{
    const double magnitude = std::fabs(value);
    return magnitude == 0 || (magnitude >= SmallestReading && magnitude <= LargestReading);
}

} // namespace

// With digits > 0, the text is padded with zeros to that many digits, plus one place for a minus
// sign and one for the point. A text of 12.3 with digits 4 becomes 12.30. A text of 5 with digits
// 3 gains a point and becomes 5.00. A longer text is never cut.
void FormatReading(DisplaySlots &table, double value, const QString &units, int slot, int digits)
{
    const Prefix prefix = prefixFor(std::fabs(value));
    QString text = generalNumberText(value * prefix.scale);
    if (digits > 0) {
        qsizetype width = digits + (text.startsWith(QLatin1Char('-')) ? 1 : 0);
        if (text.contains(QLatin1Char('.'))) {
            ++width;
        } else if (text.size() < width) {
            text += QLatin1Char('.');
            ++width;
        }
        while (text.size() < width)
            text += QLatin1Char('0');
    }
    table.readingText[slot] = text;
    QString withPrefix = QString::fromUtf8(prefix.symbol) + units;
    // A long unit with a space is split over two lines: for example, "mV ac+dc" (8 characters)
    // becomes "mV", a line break, then "ac+dc".
    if (withPrefix.size() >= 7 && withPrefix.contains(QLatin1Char(' ')))
        withPrefix.replace(QLatin1Char(' '), QStringLiteral("\r\n"));
    table.unitsText[slot] = withPrefix;
}

ParseOutcome ParseReading(ReadingDisplay &d, const QString &reply, int slot)
{
    DisplaySlots &s = d.table;
    ParseOutcome outcome;
    // The slot stays invalid unless the reply passes every check below.
    s.readingValid[slot] = false;

    const qsizetype space = reply.indexOf(QLatin1Char(' '));
    QString units;
    // The units are everything from the first space on, with AC and DC lower-cased for display.
    if (space >= 0) {
        units = trimControl(reply.mid(space));
        units.replace(QLatin1String("AC"), QLatin1String("ac"));
        units.replace(QLatin1String("DC"), QLatin1String("dc"));
    }
    s.replyUnits[slot] = units;
    // The units word of the main slot, up to its first space. The max and min slots are formatted
    // in this word.
    if (slot == SlotMain) {
        const qsizetype unitsSpace = units.indexOf(QLatin1Char(' '));
        d.mainUnitsWord = trimControl(unitsSpace < 0 ? units : units.left(unitsSpace + 1));
    }

    // The value token is the text before the first space; a reply with no space is taken whole.
    QString token = trimControl(space < 0 ? QString() : reply.left(space + 1));
    if (token.isEmpty())
        token = reply;
    token = trimControl(token);

    // A status word sets the texts only; it leaves the value, the lock and the extremes alone, and
    // asks for no message.
    for (const StatusWord &word : statusWords) {
        if (token == QLatin1String(word.token)) {
            s.readingText[slot] = QLatin1String(word.text);
            s.unitsText[slot] = units;
            return outcome;
        }
    }

    // The first units a slot accepts are locked. A reply in other units shows "--" and asks for a
    // resync. The lock stays until released, which happens on a connection state change.
    if (!s.lockedUnits[slot].isEmpty() && s.lockedUnits[slot] != units) {
        s.readingText[slot] = QStringLiteral("--");
        s.unitsText[slot] = QStringLiteral("--");
        d.resyncNeeded = true;
        return outcome;
    }
    if (s.lockedUnits[slot].isEmpty())
        s.lockedUnits[slot] = units;

    // The digit count comes from the token as sent, before conversion can lose its trailing zeros.
    const int digits = significantDigits(token);
    const std::optional<double> value = numberFromText(token);
    // The trace tells a text that is not a number apart from a number outside the reading bounds.
    if (!value || !isMeterReading(*value)) {
        outcome.statusMessage = QStringLiteral("Read or sync error. Reading is not numeric.");
        outcome.traceLine = QStringLiteral("Conversion failure: '") + token
            + (value ? QStringLiteral("' is beyond the meter's range") : QStringLiteral("' is not a valid number"));
        s.readingText[slot] = QStringLiteral("--");
        s.unitsText[slot] = QStringLiteral("--");
        d.resyncNeeded = true;
        return outcome;
    }
    s.readingValue[slot] = *value;

    // Only the main slot feeds the extremes. They are formatted with digits 0, so they are not
    // padded.
    if (slot == SlotMain) {
        if (*value > s.maxReading) {
            s.maxReading = *value;
            s.readingValue[SlotMax] = *value;
            FormatReading(s, *value, d.mainUnitsWord, SlotMax, 0);
        }
        if (*value < s.minReading) {
            s.minReading = *value;
            s.readingValue[SlotMin] = *value;
            FormatReading(s, *value, d.mainUnitsWord, SlotMin, 0);
        }
    }
    s.readingValid[slot] = true;
    FormatReading(s, *value, units, slot, digits);
    return outcome;
}
