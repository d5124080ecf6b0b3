/*
 * Maps the meter panel's command keys to the command strings sent to the meter, given the current
 * display mode. A few keys depend on the context and are decided in a switch; the rest come from
 * keyRows, which also supplies the second-display commands and the list of functions the second
 * display shows.
 */
#include "display/KeyCommands.h"

#include "display/PanelKeys.h"

namespace {

// One row per key with fixed commands; second is present only for functions the second display can
// show.
struct KeyRow {
    CommandKey key;
    const char *normal;
    const char *second; // with the second display selected; nullptr: as normal
};

const KeyRow keyRows[] = {
    {CommandKey::Vdc, "VDC", "VDC2"},
    {CommandKey::Vac, "VAC", "VAC2"},
    {CommandKey::VacVdc, "VACDC", nullptr},
    {CommandKey::Idc, "IDC", "IDC2"},
    {CommandKey::Iac, "IAC", "IAC2"},
    {CommandKey::IacIdc, "IACDC", nullptr},
    {CommandKey::Ohms, "OHMS", nullptr},
    {CommandKey::Hz, "FREQ", "FREQ2"},
    {CommandKey::Cap, "CAP", nullptr},
    {CommandKey::RangeUp, "RANGEUP", nullptr},
    {CommandKey::RangeDown, "RANGEDOWN", nullptr},
};

} // namespace

std::optional<QString> commandForKey(CommandKey key, const KeyContext &c)
{
    switch (key) {
    case CommandKey::Vac:
        // Shifted VAC on the main display sends the decibel form.
        if (!c.secondaryMode && c.shiftActive)
            return QStringLiteral("VAC;DB");
        break;
    case CommandKey::Continuity:
        // Continuity toggles: it sends DIODE while continuity is on and CONT otherwise.
        return c.mainFunction == FunctionCont ? QStringLiteral("DIODE") : QStringLiteral("CONT");
    case CommandKey::Deg:
    // Deg and Null send the same command, toggling between Celsius and Fahrenheit.
    case CommandKey::Null:
        return c.mainFunction == FunctionTempC ? QStringLiteral("TEMPF") : QStringLiteral("TEMPC");
    case CommandKey::RangeAuto:
        // Nothing is sent when the meter is already autoranging.
        if (c.autoranging)
            return std::nullopt;
        return QStringLiteral("AUTO");
    default:
        break;
    }
    // Keys missing from the table that reach this loop get nothing.
    for (const KeyRow &row : keyRows)
        if (row.key == key)
            return QLatin1String(c.secondaryMode && row.second ? row.second : row.normal);
    return std::nullopt;
}

std::optional<QString> secondDisplayCommand(const QString &function)
{
    // Either the plain or the "2" name matches, so "vdc" and "VDC2" both give "VDC2".
    for (const KeyRow &row : keyRows)
        if (row.second
            && (function.compare(QLatin1String(row.normal), Qt::CaseInsensitive) == 0
                || function.compare(QLatin1String(row.second), Qt::CaseInsensitive) == 0))
            return QLatin1String(row.second);
    return std::nullopt;
}

QStringList secondDisplayFunctions()
{
    QStringList functions;
    for (const KeyRow &row : keyRows)
        if (row.second)
            functions << QLatin1String(row.normal);
    return functions;
}
