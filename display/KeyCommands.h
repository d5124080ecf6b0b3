#pragma once

#include <QString>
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
