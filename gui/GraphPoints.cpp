/*
 * Builds the graph's point lists from rows from .. to - 1 of a log store, keeping a point only
 * where the time stamp and the reading are both finite.
 */
#include "gui/GraphPoints.h"

#include "logging/LogStore.h"

#include <cmath>

namespace {

std::optional<double> finiteNumber(const LogStore &store, qsizetype row, int column)
{
    const std::optional<double> number = store.cellNumber(row, column);
    if (number && std::isfinite(*number))
        return number;
    return std::nullopt;
}

} // namespace

GraphPoints graphPointsOf(const LogStore &store, qsizetype from, qsizetype to)
{
    GraphPoints points;
    for (qsizetype row = from; row < to; ++row) {
        const std::optional<double> time = finiteNumber(store, row, LogStore::TimeStampColumn);
        // A row without a usable time adds nothing; the two readings are checked separately, so
        // one series may gain a point while the other does not.
        if (!time)
            continue;
        if (const std::optional<double> y = finiteNumber(store, row, LogStore::Data1Column))
            points.main.append(QCPGraphData(*time, *y));
        if (const std::optional<double> y = finiteNumber(store, row, LogStore::Data2Column))
            points.second.append(QCPGraphData(*time, *y));
    }
    return points;
}
