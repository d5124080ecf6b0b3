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

namespace {

// The exponent of the least power of two beyond the magnitude of a finite value (0 for 0).
int scaleOf(double value)
{
    int exponent = 0;
    std::frexp(value, &exponent);
    return exponent;
}

} // namespace

void LogSummary::rescaleTo(int scale)
{
    if (scale <= scale_)
        return;
    scaledMean_ = std::ldexp(scaledMean_, scale_ - scale);
    scaledSquares_ = std::ldexp(scaledSquares_, 2 * (scale_ - scale));
    scale_ = scale;
}

void LogSummary::add(double time, double value, int valueDecimals)
{
    ++count;
    decimals = std::max(decimals, valueDecimals);
    if (count == 1) {
        scale_ = scaleOf(value);
        scaledMean_ = std::ldexp(value, -scale_);
        scaledSquares_ = 0;
        min = max = value;
        firstTime = lastTime = time;
        return;
    }
    rescaleTo(scaleOf(value));
    const double scaled = std::ldexp(value, -scale_);
    const double delta = scaled - scaledMean_;
    scaledMean_ += delta / double(count);
    scaledSquares_ += delta * (scaled - scaledMean_);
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
    rescaleTo(other.scale_);
    const double otherMean = std::ldexp(other.scaledMean_, other.scale_ - scale_);
    const double otherSquares = std::ldexp(other.scaledSquares_, 2 * (other.scale_ - scale_));
    const double n = double(count + other.count);
    const double delta = otherMean - scaledMean_;
    scaledMean_ += delta * double(other.count) / n;
    scaledSquares_ += otherSquares + delta * delta * double(count) * double(other.count) / n;
    count += other.count;
    decimals = std::max(decimals, other.decimals);
    min = std::min(min, other.min);
    max = std::max(max, other.max);
    firstTime = std::min(firstTime, other.firstTime);
    lastTime = std::max(lastTime, other.lastTime);
}

double LogSummary::mean() const
{
    // The mean lies between the least and the largest reading; rounding never takes it beyond them.
    return count > 0 ? std::clamp(std::ldexp(scaledMean_, scale_), min, max) : 0;
}

double LogSummary::squaredDeviations() const
{
    return std::ldexp(std::max(0.0, scaledSquares_), 2 * scale_);
}

std::optional<double> LogSummary::standardDeviation() const
{
    if (count < 2)
        return std::nullopt;
    return std::ldexp(std::sqrt(std::max(0.0, scaledSquares_) / double(count - 1)), scale_);
}
