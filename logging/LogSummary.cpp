#include "logging/LogSummary.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// How far a number lies from the nearest whole number (NaN for one that is not finite).
double offWhole(double x)
{
    const double magnitude = std::abs(x);
    // Every double from 2^52 on is whole; below, adding and taking away 2^52 rounds to a whole
    // number.
    constexpr double Whole = 0x1p52;
    if (!(magnitude < Whole))
        return std::isfinite(magnitude) ? 0 : magnitude - magnitude;
    return std::abs(magnitude - ((magnitude + Whole) - Whole));
}

} // namespace

int LogSummary::decimalsOf(double value)
{
    static const std::array<double, MaxDecimals + 1> scale = [] {
        std::array<double, MaxDecimals + 1> s{};
        double p = 1;
        for (double &v : s) {
            v = p;
            p *= 10;
        }
        return s;
    }();
    for (int d = 0; d < MaxDecimals; ++d) {
        const double scaled = value * scale[std::size_t(d)];
        if (offWhole(scaled) <= 1e-9 * std::max(1.0, std::abs(scaled)))
            return d;
    }
    return MaxDecimals;
}

void LogSummary::add(double time, double value)
{
    add(time, value, decimalsOf(value));
}

void LogSummary::add(double time, double value, int valueDecimals)
{
    ++count;
    decimals = std::max(decimals, valueDecimals);
    if (count == 1) {
        mean = min = max = value;
        m2 = 0;
        firstTime = lastTime = time;
        return;
    }
    const double delta = value - mean;
    mean += delta / double(count);
    m2 += delta * (value - mean);
    min = std::min(min, value);
    max = std::max(max, value);
    firstTime = std::min(firstTime, time);
    lastTime = std::max(lastTime, time);
}

void LogSummary::merge(const LogSummary &other)
{
    if (other.count == 0)
        return;
    if (count == 0) {
        *this = other;
        return;
    }
    const double n = double(count + other.count);
    const double delta = other.mean - mean;
    mean += delta * double(other.count) / n;
    m2 += other.m2 + delta * delta * double(count) * double(other.count) / n;
    count += other.count;
    decimals = std::max(decimals, other.decimals);
    min = std::min(min, other.min);
    max = std::max(max, other.max);
    firstTime = std::min(firstTime, other.firstTime);
    lastTime = std::max(lastTime, other.lastTime);
}

std::optional<double> LogSummary::standardDeviation() const
{
    if (count < 2)
        return std::nullopt;
    return std::sqrt(std::max(0.0, m2) / double(count - 1));
}
