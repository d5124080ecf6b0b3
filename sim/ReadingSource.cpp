/*
 * Produces simulated input values of four kinds, built by the factory functions or parsed from
 * text. next computes the value for a time in seconds and may advance the noise generator or the
 * script position. peek gets the same answer from a copy and leaves the source unchanged. a_, b_
 * and c_ mean different things for each kind.
 */
#include "sim/ReadingSource.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

ReadingSource ReadingSource::steady(double value, double noise)
{
    ReadingSource s;
    s.kind_ = Kind::Steady;
    s.a_ = value;
    s.b_ = noise;
    return s;
}

ReadingSource ReadingSource::ramp(double start, double perSecond)
{
    ReadingSource s;
    s.kind_ = Kind::Ramp;
    s.a_ = start;
    s.b_ = perSecond;
    return s;
}

ReadingSource ReadingSource::sine(double offset, double amplitude, double periodSeconds)
{
    ReadingSource s;
    s.kind_ = Kind::Sine;
    s.a_ = offset;
    s.b_ = amplitude;
    s.c_ = periodSeconds;
    return s;
}

ReadingSource ReadingSource::script(QList<double> values)
{
    ReadingSource s;
    s.kind_ = Kind::Script;
    s.script_ = std::move(values);
    return s;
}

// Shorter periods would make the phase of a sine overflow.
constexpr double MinSinePeriod = 0.001;

std::optional<ReadingSource> ReadingSource::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    QList<double> numbers;
    // A script takes the comma list after one colon, as in "script:1,2,3"; the other kinds take
    // colon-separated numbers, as in "sine:0:1:0.5". Any number that does not parse or is not
    // finite rejects the whole text.
    const QStringList values = parts.value(0) == QLatin1String("script") ? parts.value(1).split(QLatin1Char(',')) : parts.mid(1);
    for (const QString &v : values) {
        bool ok = false;
        numbers << v.toDouble(&ok);
        if (!ok || !std::isfinite(numbers.last()))
            return std::nullopt;
    }
    const QString kind = parts.value(0);
    // steady takes a value and an optional noise, which defaults to 0.
    if (kind == QLatin1String("steady") && (numbers.size() == 1 || numbers.size() == 2))
        return steady(numbers[0], numbers.value(1, 0));
    if (kind == QLatin1String("ramp") && numbers.size() == 2)
        return ramp(numbers[0], numbers[1]);
    if (kind == QLatin1String("sine") && numbers.size() == 3 && numbers[2] >= MinSinePeriod)
        return sine(numbers[0], numbers[1], numbers[2]);
    // Requiring exactly two parts rejects "script:1:2".
    if (kind == QLatin1String("script") && parts.size() == 2 && !numbers.isEmpty())
        return script(numbers);
    return std::nullopt;
}

double ReadingSource::peek(double seconds) const
{
    ReadingSource copy = *this;
    return copy.next(seconds);
}

// A ramp or a sine may run past the largest double; it stays there.
double ReadingSource::next(double seconds)
{
    constexpr double largest = std::numeric_limits<double>::max();
    return std::clamp(unclamped(seconds), -largest, largest);
}

double ReadingSource::unclamped(double seconds)
{
    switch (kind_) {
    case Kind::Steady: {
        if (b_ == 0)
            return a_;
        // xorshift: repeatable noise, evenly spread over [-noise, +noise]
        noiseState_ ^= noiseState_ << 13;
        noiseState_ ^= noiseState_ >> 7;
        noiseState_ ^= noiseState_ << 17;
        // The top 53 bits become a value in [0, 1), mapped to [-1, 1) and scaled by the noise:
        // steady(1.234, 0.0005) yields values from 1.2335 up to just below 1.2345.
        const double unit = double(noiseState_ >> 11) / double(1ull << 53);
        return a_ + b_ * (2 * unit - 1);
    }
    case Kind::Ramp:
        return a_ + b_ * seconds;
    case Kind::Sine:
        return a_ + b_ * std::sin(2 * std::numbers::pi * seconds / c_);
    case Kind::Script: {
        const double v = script_.at(scriptIndex_);
        // Each call takes the next scripted value and wraps to the first after the last, whatever
        // the time.
        scriptIndex_ = (scriptIndex_ + 1) % script_.size();
        return v;
    }
    }
    return 0;
}
