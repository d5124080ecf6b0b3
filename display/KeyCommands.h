#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The keys that send a command to the meter.
enum class CommandKey { Vdc, Vac, VacVdc, Idc, Iac, IacIdc, Ohms, Continuity, Hz, Cap, Deg, Null, RangeUp, RangeAuto, RangeDown };

struct KeyContext {
    bool secondaryMode = false;
    bool shiftActive = false;
    int mainFunction = 0;
    bool autoranging = false;
};

// The command a key press queues, if any.
std::optional<QString> commandForKey(CommandKey key, const KeyContext &context);

// The command that shows a function on the second display, as the panel's keys send it with the
// second display selected: "VDC" (or "VDC2", in any letter case) gives "VDC2". Nothing for a
// function the second display does not show.
std::optional<QString> secondDisplayCommand(const QString &function);
// The functions the second display shows, as the keys name them: VDC, VAC, IDC, IAC, FREQ.
QStringList secondDisplayFunctions();
