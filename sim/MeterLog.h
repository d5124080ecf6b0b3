#pragma once

#include <QByteArray>

// The meter's internal log: records "ID VALUE UNITS", each closed by ",", made up on request.
QByteArray meterLogReply(qint64 count);
