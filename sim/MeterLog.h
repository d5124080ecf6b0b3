#pragma once

#include <QByteArray>

// What the meter's internal log holds: 1,000 repeating values, or a noisy ramp through six ranges
// whose values all differ, as a real measurement's do.
enum class MeterLogValues { Repeating, NoisyRamp };

// The meter's internal log: records "ID VALUE UNITS", each closed by ",", made up on request.
QByteArray meterLogReply(qint64 count, MeterLogValues values = MeterLogValues::Repeating);
