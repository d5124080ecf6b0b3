/*
 * Keeps a snapshot of the latest reading for a metrics server, which renders it with the clock's
 * time whenever it asks for its text. begin fills in the meter and units, append copies in the
 * last row's values, and finish closes the server. Every step returns whether the server is
 * listening.
 */
#include "cli/MetricsOutput.h"

#include "cli/ReadingUnits.h"
#include "logging/LogStore.h"

#include <QDateTime>

MetricsOutput::MetricsOutput(const ListenAddress &address, Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      server_([this] { return metricsText(snapshot_, clock_()); })
{
    listening_ = server_.listen(address);
}

bool MetricsOutput::begin(const LogStore &store, const QString &identification)
{
    snapshot_.meter = meterSerial(identification);
    snapshot_.main.units = store.header(LogStore::Data1Column);
    snapshot_.second.units = store.header(LogStore::Data2Column);
    return listening_;
}

bool MetricsOutput::append(const LogStore &store, qint64 loggedAtMs)
{
    const qsizetype rows = store.rowCount();
    // No rows, or no new rows since the last call, leave the snapshot as it is.
    if (rows == 0 || rows == snapshot_.readings)
        return listening_;
    snapshot_.readings = rows;
    snapshot_.latestMs = loggedAtMs;
    snapshot_.main.value = store.cellNumber(rows - 1, LogStore::Data1Column);
    snapshot_.second.value = store.cellNumber(rows - 1, LogStore::Data2Column);
    return listening_;
}

bool MetricsOutput::finish()
{
    server_.close();
    return listening_;
}
