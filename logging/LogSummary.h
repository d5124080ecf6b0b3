#pragma once

#include <QtGlobal>
#include <optional>

// Running figures of a series of readings, each with its time stamp: count, mean and spread
// (Welford), extremes, time span, and the finest resolution among the readings. Two summaries
// merge into the summary of both. Any finite readings give a finite mean, and a finite spread
// unless it truly lies beyond the largest double: the mean and the squared deviations are kept in a
// scale of their own, so their sums neither overflow (readings of 1E200, or 1E308 and -1E308) nor
// vanish (readings of 1E-200).
struct LogSummary {
    qsizetype count = 0;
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
    double mean() const;
    // The sum of squared deviations from the mean; infinite when it lies beyond the doubles.
    double squaredDeviations() const;
    // Sample standard deviation, infinite when it lies beyond the doubles; nothing below two
    // readings.
    std::optional<double> standardDeviation() const;
    double timeSpan() const { return count > 0 ? lastTime - firstTime : 0; }

private:
    // Rescales to 2^scale when that is larger than the present scale.
    void rescaleTo(int scale);

    // The mean and the sum of squared deviations divided by 2^scale_ and its square, 2^scale_ at
    // least as large as the magnitude of every reading.
    double scaledMean_ = 0;
    double scaledSquares_ = 0;
    int scale_ = 0;
};
