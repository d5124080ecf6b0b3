#pragma once

#include <QByteArray>
#include <QString>

class LogStore;

// One reading as a line of InfluxDB's line protocol, ended by LF:
//   k472,meter=12345,function=VDC,main_units=Vdc,second_units=HZ main=1.2345,second=50,elapsed=0.5,id=1i 1765980187125000000
// Tags: the meter's serial number, the main display's function, the units of each display that
// has them. Fields: each reading that is a valid number, the run's time stamp in seconds, the
// reading's number. The time is the clock time it was logged at, in nanoseconds since 1970 UTC.
QByteArray influxLine(const LogStore &store, qsizetype row, const QString &meter, qint64 utcMs);
