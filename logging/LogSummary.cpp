#include "logging/LogSummary.h"

#include <algorithm>
#include <cmath>

void LogSummary::add(double time, double value)
{
    ++count;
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
