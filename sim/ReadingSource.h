#pragma once

#include <QList>
#include <QString>
#include <optional>

// Where the meter's readings come from: a steady value with noise, a ramp or a sine over time,
// or a script of values taken one per reading.
class ReadingSource {
public:
    enum class Kind { Steady, Ramp, Sine, Script };

    static ReadingSource steady(double value, double noise = 0);
    static ReadingSource ramp(double start, double perSecond);
    static ReadingSource sine(double offset, double amplitude, double periodSeconds);
    static ReadingSource script(QList<double> values);

    // "steady:V[:NOISE]", "ramp:START:PER_SECOND", "sine:OFFSET:AMPLITUDE:PERIOD", "script:V1,V2,...";
    // every number finite.
    static std::optional<ReadingSource> parse(const QString &text);

    // The value at the given time, always finite; a script advances by one value per call and repeats.
    double next(double seconds);
    // The value the next call would give, without taking it.
    double peek(double seconds) const;

    Kind kind() const { return kind_; }

private:
    double unclamped(double seconds);

    Kind kind_ = Kind::Steady;
    double a_ = 0, b_ = 0, c_ = 0;
    QList<double> script_;
    qsizetype scriptIndex_ = 0;
    quint64 noiseState_ = 0x9E3779B97F4A7C15ull;
};
