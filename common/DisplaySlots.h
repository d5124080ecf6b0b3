#pragma once

#include <QString>
#include <array>

// Numbered places for the displayed numbers; index 0 is never used.
enum DisplaySlot : int {
    SlotMain = 1,
    SlotSub = 2,
    SlotMin = 3,
    SlotMax = 4,
    SlotScaleLow = 5,
    SlotScaleHigh = 6,
};

inline constexpr int DisplaySlotCount = 7;
inline constexpr double NoMinimum = 1e50;  // the absence of a minimum
inline constexpr double NoMaximum = -1e50; // the absence of a maximum

// The per-slot tables of the reading display, the running extremes and the bargraph memory.
struct DisplaySlots {
    std::array<double, DisplaySlotCount> readingValue{};
    std::array<bool, DisplaySlotCount> readingValid{};
    std::array<QString, DisplaySlotCount> readingText;
    std::array<QString, DisplaySlotCount> unitsText;
    std::array<QString, DisplaySlotCount> lockedUnits;
    std::array<QString, DisplaySlotCount> replyUnits; // the units the last reply carried, locked or not

    double maxReading = NoMaximum;
    double minReading = NoMinimum;
    double lastScaleLow = NoMinimum;
    double lastScaleHigh = NoMaximum;

    // What the bargraph drew last; reset so the next update redraws everything.
    double barLastMin = NoMinimum;
    double barLastMax = NoMaximum;
    double barLastReading = NoMinimum;

    void clearSlots()
    {
        for (int i = 0; i < DisplaySlotCount; ++i) {
            readingValue[i] = 0;
            readingValid[i] = false;
            readingText[i].clear();
            unitsText[i].clear();
            replyUnits[i].clear();
        }
    }

    void resetMinMax()
    {
        maxReading = NoMaximum;
        minReading = NoMinimum;
        lastScaleLow = NoMinimum;
        lastScaleHigh = NoMaximum;
    }

    void resetBargraphMemory()
    {
        barLastMin = NoMinimum;
        barLastMax = NoMaximum;
        barLastReading = NoMinimum;
    }

    void releaseUnitLocks()
    {
        lockedUnits[SlotMain].clear();
        lockedUnits[SlotSub].clear();
    }
};
