#pragma once

#include <QtGlobal>
#include <optional>

// Running figures of a series of readings, each with its time stamp: count, mean and spread
// (Welford), extremes, time span, and the finest resolution among the readings. Two summaries
// merge into the summary of both.
struct LogSummary {
    qsizetype count = 0;
    double mean = 0;
    double m2 = 0; // sum of squared deviations from the mean
    double min = 0;
    double max = 0;
    double firstTime = 0; // earliest and latest time stamp among them
    double lastTime = 0;
    int decimals = 0; // the most decimals any of the readings has (at most MaxDecimals)

    static constexpr int MaxDecimals = 15;

    void add(double time, double value);
    // The same, with the decimals of the value (decimalsOf) already known.
    void add(double time, double value, int valueDecimals);
    // The decimals a reading shows: 1.25 has 2, 120 none (at most MaxDecimals).
    static int decimalsOf(double value);
    void merge(const LogSummary &other);
    // Sample standard deviation; nothing below two readings.
    std::optional<double> standardDeviation() const;
    double timeSpan() const { return count > 0 ? lastTime - firstTime : 0; }
};
