/*
 * Derives the poll cycle's allowance from ten cycle times: the mean plus three padded population
 * deviations, then clamped to the limits.
 */
#include "acquisition/CycleAllowance.h"

#include <algorithm>
#include <cmath>

int cycleAllowance(const std::array<int, CycleCount> &t)
{
    double sum = 0;
    for (int v : t)
        sum += v;
    const double mean = sum / CycleCount;
    double squares = 0;
    for (int v : t)
        squares += (v - mean) * (v - mean);
    const double deviation = std::sqrt(squares / CycleCount);
    // With all ten times at 200 ms, the deviation is 0, a = 1 and b = 200, so the allowance is
    // 201.
    const long long a = static_cast<long long>(std::trunc(3 * (deviation + 0.5)));
    const long long b = static_cast<long long>(std::trunc(mean));
    return int(std::clamp<long long>(a + b, MinCycleMs, MaxCycleMs));
}
