#pragma once

#include <array>

inline constexpr int CycleCount = 10;
inline constexpr int DefaultCycleMs = 200;

// The poll cycle's allowance in milliseconds: the mean of the last ten cycle times plus three standard
// deviations (with half a millisecond added to the deviation), within 50 to 2000.
int cycleAllowance(const std::array<int, CycleCount> &cycleTimes);
