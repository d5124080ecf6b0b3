#include "logging/LogPoints.h"

#include "logging/LogStore.h"

namespace {

// Calls take(column index 0 or 1, point) for each point of the rows from .. to - 1.
template <class Take>
void forEachPoint(const LogStore &store, qsizetype from, qsizetype to, Take take)
{
    double time = 0, value = 0;
    for (qsizetype row = from; row < to; ++row) {
        if (!store.readNumber(row, LogStore::TimeStampColumn, time))
            continue;
        for (int i = 0; i < 2; ++i)
            if (store.readNumber(row, LogStore::Data1Column + i, value))
                take(i, LogPoint{time, value});
    }
}

} // namespace

LogPoints LogPoints::of(const LogStore &store)
{
    std::vector<LogPoint> main, second;
    gather(store, 0, store.rowCount(), main, second);
    return {PointSeries(std::move(main)), PointSeries(std::move(second))};
}

void LogPoints::gather(const LogStore &store, qsizetype from, qsizetype to, std::vector<LogPoint> &main, std::vector<LogPoint> &second)
{
    forEachPoint(store, from, to, [&main, &second](int i, LogPoint p) { (i == 0 ? main : second).push_back(p); });
}

LogPoints LogPoints::ofRecords(const LogStore &store)
{
    std::vector<LogPoint> values;
    for (qsizetype row = 0; row < store.rowCount(); ++row)
        if (const std::optional<double> value = store.cellNumber(row, LogStore::Data1Column))
            values.push_back({double(row + 1), *value});
    return {PointSeries(std::move(values)), PointSeries(), PointKey::RecordNumber};
}

void LogPoints::startSegment()
{
    main.startSegment();
    second.startSegment();
}

void LogPoints::addRows(const LogStore &store, qsizetype from, qsizetype to)
{
    forEachPoint(store, from, to, [this](int i, LogPoint p) { (i == 0 ? main : second).add(p); });
}

void LogPoints::clear()
{
    main.clear();
    second.clear();
    key = PointKey::ElapsedTime;
}

const PointSeries &LogPoints::series(int dataColumn) const
{
    return dataColumn == LogStore::Data2Column ? second : main;
}
