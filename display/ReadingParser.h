#pragma once

#include "common/DisplaySlots.h"

#include <QString>

// What parsing a reply asks of the window besides the slot tables.
struct ParseOutcome {
    QString statusMessage; // shown when not empty
    QString traceLine;     // written to the debug trace when not empty
};

// The reading display: slot tables, units locks, running extremes and the units word.
struct ReadingDisplay {
    DisplaySlots table;
    QString mainUnitsWord;
    bool resyncNeeded = false;
};

// A number in a reply is a reading only when it is 0 or its magnitude lies within these bounds;
// anything else (a subnormal, a value near the end of the doubles) is a garbled reply.
inline constexpr double SmallestReading = 1e-15;
inline constexpr double LargestReading = 1e12;

// Turns a "READ?" (slot 1) or "READ2?" (slot 2) reply into the slot's texts and value.
ParseOutcome ParseReading(ReadingDisplay &display, const QString &reply, int slot);

// Scales a value into a slot: SI prefix folded into the units, the meter's digit count.
void FormatReading(DisplaySlots &table, double value, const QString &units, int slot, int digits);
