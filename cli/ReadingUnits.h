#pragma once

#include <QString>

// What the units of a logged reading say about it, for tools that sort readings by quantity: the
// function as the panel's keys name it ("VDC"), the SI unit ("V") and Home Assistant's device
// class ("voltage"; empty where it has none). Units the program does not know keep their own text
// as function and unit.
struct ReadingUnits {
    QString function;
    QString unit;
    QString deviceClass;
};
ReadingUnits readingUnits(const QString &logUnits);

// The meter's serial number: the third field of its identification ("ORVELTRON, K472, 12345,
// 1.01"); "unknown" when it has none.
QString meterSerial(const QString &identification);
