#pragma once

#include <array>

inline constexpr int CycleCount = 10;
inline constexpr int DefaultCycleMs = 200;
// The allowance's limits; the shortest is also the shortest reading cycle of the poll loop.
inline constexpr int MinCycleMs = 50;
inline constexpr int MaxCycleMs = 2000;

// The poll cycle's allowance in milliseconds: the mean of the last ten cycle times plus three standard
// deviations (with half a millisecond added to the deviation), within MinCycleMs to MaxCycleMs.
int cycleAllowance(const std::array<int, CycleCount> &cycleTimes);
