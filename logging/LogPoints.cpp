/*
 * Turns a LogStore's rows into point series for the graph and statistics. Every time-keyed entry
 * point goes through forEachPoint, which hands each numeric data cell of a row with a numeric time
 * stamp to a callback with index 0 for main or 1 for second. of() feeds whole logs through
 * Gathering, addRows appends straight to the series, and gather fills plain vectors for a later
 * build, while ofRecords keys values by row number instead of time.
 */
#include "logging/LogPoints.h"

#include "logging/LogStore.h"

namespace {

// Calls take(column index 0 or 1, point) for each point of the rows from .. to - 1.
template <class Take>
void forEachPoint(const LogStore &store, qsizetype from, qsizetype to, Take take)
{
    double time = 0, value = 0;
    for (qsizetype row = from; row < to; ++row) {
        // A row whose time stamp is not a number gives no points, even when its readings are
        // numbers.
        if (!store.readNumber(row, LogStore::TimeStampColumn, time))
            continue;
        for (int i = 0; i < 2; ++i)
            if (store.readNumber(row, LogStore::Data1Column + i, value))
                take(i, LogPoint{time, value});
    }
}

// Gathers points into a series as they come: straight into place while they come in time order
// (as a log's rows almost always do), else into a list sorted at the end.
class Gathering {
public:
    void take(LogPoint p)
    {
        // Equal times count as in order, so repeated stamps stay on the fast path; once unordered_
        // holds anything, every later point goes there, even in order.
        if (unordered_.empty() && (series_.isEmpty() || series_.at(series_.size() - 1).time <= p.time)) {
            series_.add(p);
            return;
        }
        // At the first point out of order, everything gathered so far moves to unordered_: times
        // 1, 3, 2 put 1 and 3 in series_, then 2 moves both over and joins them.
        if (unordered_.empty()) {
            unordered_.reserve(std::size_t(series_.size()) + 1);
            for (qsizetype i = 0; i < series_.size(); ++i)
                unordered_.push_back(series_.at(i));
            series_.clear();
        }
        unordered_.push_back(p);
    }

    // Moves out of its members, so it is called once per Gathering.
    PointSeries finish() { return unordered_.empty() ? std::move(series_) : PointSeries(std::move(unordered_)); }

private:
    PointSeries series_;
    std::vector<LogPoint> unordered_;
};

} // namespace

LogPoints LogPoints::of(const LogStore &store)
{
    Gathering gathered[2];
    forEachPoint(store, 0, store.rowCount(), [&gathered](int i, LogPoint p) { gathered[i].take(p); });
    return {gathered[0].finish(), gathered[1].finish()};
}

void LogPoints::gather(const LogStore &store, qsizetype from, qsizetype to, std::vector<LogPoint> &main, std::vector<LogPoint> &second)
{
    forEachPoint(store, from, to, [&main, &second](int i, LogPoint p) { (i == 0 ? main : second).push_back(p); });
}

LogPoints LogPoints::ofRecords(const LogStore &store)
{
    PointSeries values;
    for (qsizetype row = 0; row < store.rowCount(); ++row)
        if (const std::optional<double> value = store.cellNumber(row, LogStore::Data1Column))
            values.add({double(row + 1), *value});
    return {std::move(values), PointSeries(), PointKey::RecordNumber};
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
    // The key goes back to time too, so the next points are read as elapsed seconds.
    key = PointKey::ElapsedTime;
}

const PointSeries &LogPoints::series(int dataColumn) const
{
    // Any column but Data2Column, an invalid one included, gets the main series.
    return dataColumn == LogStore::Data2Column ? second : main;
}
