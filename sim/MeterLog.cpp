#include "sim/MeterLog.h"

#include <cmath>
#include <cstdio>

namespace {

// Record i's value in volts.
double repeating(qint64 i)
{
    // A slow drift with a repeating ripple, so every record differs from its neighbours and is predictable.
    return 1.0 + double(i % 1000) * 1e-4;
}

double noisyRamp(qint64 i)
{
    // From 1 mV up by 0.0014 % a record (a million records reach about 1.2 kV, through six ranges),
    // with noise of up to ±0.0001 % from a fixed sequence: repeatable, and each value differs from
    // the one before at the meter's six digits.
    const quint64 hash = quint64(i) * 0x9E3779B97F4A7C15ull;
    const double noise = (double(hash >> 11) / double(1ull << 53) - 0.5) * 2e-6;
    return 1e-3 * std::exp(1.4e-5 * double(i)) * (1 + noise);
}

} // namespace

QByteArray meterLogReply(qint64 count, MeterLogValues values)
{
    const auto valueOf = values == MeterLogValues::NoisyRamp ? noisyRamp : repeating;
    QByteArray reply;
    reply.reserve(count * 26);
    char record[64];
    for (qint64 i = 1; i <= count; ++i) {
        const int n = std::snprintf(record, sizeof record, "%lld %.5e VDC,", static_cast<long long>(i), valueOf(i));
        reply.append(record, n);
    }
    return reply;
}
