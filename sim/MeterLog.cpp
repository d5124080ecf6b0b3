#include "sim/MeterLog.h"

#include <cstdio>

QByteArray meterLogReply(qint64 count)
{
    QByteArray reply;
    reply.reserve(count * 26);
    char record[64];
    for (qint64 i = 1; i <= count; ++i) {
        // A slow drift with a repeating ripple, so every record differs and is predictable.
        const double value = 1.0 + double(i % 1000) * 1e-4;
        const int n = std::snprintf(record, sizeof record, "%lld %.5e VDC,", static_cast<long long>(i), value);
        reply.append(record, n);
    }
    return reply;
}
