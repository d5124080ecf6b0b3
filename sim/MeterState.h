#pragma once

#include "sim/ReadingSource.h"

#include <QString>

// The measuring side of the simulated K472: functions, ranges, the second display and readings.
class MeterState {
public:
    enum Function { Vdc, Vac, Idc, Iac, Ohms, Cont, Diode, Freq, Cap, TempC, TempF, VAcDc, IAcDc, FunctionCount };
    enum SecondFunction { SecondOff, SecondVdc, SecondVac, SecondIdc, SecondIac, SecondFreq, SecondTemp };

    MeterState();

    // Carries out one front-panel command (case-insensitive); false for a word the meter does not know.
    bool command(const QString &word);

    // Reply texts of the reading and mode queries.
    QString read(double seconds);
    QString read2(double seconds);
    // The ranges follow the input as it is at that moment when autoranging.
    QString mode(double seconds) const;
    QString mode2(double seconds) const;

    void setMainSource(const ReadingSource &source) { mainSource_ = source; }
    void setSecondSource(const ReadingSource &source) { secondSource_ = source; }

    Function function() const { return function_; }
    SecondFunction secondFunction() const { return second_; }
    bool autoranging() const { return autorange_; }
    int rangeIndex() const { return range_; }
    bool decibels() const { return decibels_; }

    // The units word the meter sends for a function, such as "VDC" or "OHM".
    static QString unitsOf(Function f);

private:
    void select(Function f);
    QString readingText(Function f, double value, int &range, bool autorange) const;
    static int autoRange(Function f, double value);

    Function function_ = Vdc;
    SecondFunction second_ = SecondOff;
    int range_ = 0;
    bool autorange_ = true;
    bool decibels_ = false;
    ReadingSource mainSource_;
    ReadingSource secondSource_;
};
