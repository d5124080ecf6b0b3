/*
 * Maps the units text from a log header to the function, unit and device class, using a
 * case-insensitive lookup in a fixed table. It also pulls the serial number out of the meter's
 * identification text. Both functions are pure and share no state.
 */
#include "cli/ReadingUnits.h"

#include <QStringList>

namespace {

struct UnitsRow {
    const char *logUnits; // as the log's header holds them, letter case aside
    const char *function;
    const char *unit;
    const char *deviceClass;
};

// Rows are tried in order and the first match wins; an empty device class is passed on as empty.
const UnitsRow unitsTable[] = {
    {"Vdc", "VDC", "V", "voltage"},
    {"Vac", "VAC", "V", "voltage"},
    {"V ac+dc", "VACDC", "V", "voltage"},
    {"Adc", "IDC", "A", "current"},
    {"Aac", "IAC", "A", "current"},
    {"A ac+dc", "IACDC", "A", "current"},
    {"OHM", "OHMS", "\u03a9", ""},
    {"HZ", "FREQ", "Hz", "frequency"},
    {"F", "CAP", "F", ""},
    {"DEG C", "TEMPC", "\u00b0C", "temperature"},
    {"DEG F", "TEMPF", "\u00b0F", "temperature"},
    {"DB", "VAC;DB", "dB", ""},
};

} // namespace

ReadingUnits readingUnits(const QString &logUnits)
{
    // Surrounding spaces are dropped first, so " Vdc " matches the "Vdc" row and unknown units
    // come back trimmed.
    const QString units = logUnits.trimmed();
    for (const UnitsRow &row : unitsTable)
        if (units.compare(QLatin1String(row.logUnits), Qt::CaseInsensitive) == 0)
            return {QLatin1String(row.function), QString::fromUtf8(row.unit), QLatin1String(row.deviceClass)};
    // No row matched: "mV" yields function and unit "mV" with an empty device class.
    return {units, units, {}};
}

QString meterSerial(const QString &identification)
{
    const QStringList fields = identification.split(QLatin1Char(','));
    // The third comma-separated field is trimmed: "ORVELTRON, K472, 12345, 1.01" gives "12345".
    // Fewer than three fields, or an empty third field, gives "unknown".
    const QString serial = fields.size() > 2 ? fields.at(2).trimmed() : QString();
    return serial.isEmpty() ? QStringLiteral("unknown") : serial;
}
