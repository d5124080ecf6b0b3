#include "LogFiles.h"
#include "QtPrinters.h"
#include "logging/LogPoints.h"
#include "logging/LogStatistics.h"
#include "logging/RunRecord.h"
#include "logging/LogStore.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace {

// Figures computed straight from the definitions.
struct Figures {
    qsizetype count = 0;
    double mean = 0;
    double m2 = 0; // sum of squared deviations from the mean
    double min = 0;
    double max = 0;
    double firstTime = 0;
    double lastTime = 0;
};

// The figures over the rows whose time stamp lies in [lower, upper] and that hold a number in the
// column.
Figures direct(const LogStore &store, int column, double lower, double upper)
{
    Figures s;
    std::vector<double> values;
    for (qsizetype r = 0; r < store.rowCount(); ++r) {
        const auto t = store.cellNumber(r, LogStore::TimeStampColumn);
        const auto v = store.cellNumber(r, column);
        if (!t || !v || *t < lower || *t > upper)
            continue;
        values.push_back(*v);
        s.firstTime = values.size() == 1 ? *t : std::min(s.firstTime, *t);
        s.lastTime = values.size() == 1 ? *t : std::max(s.lastTime, *t);
    }
    s.count = qsizetype(values.size());
    if (values.empty())
        return s;
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / double(values.size());
    for (double v : values)
        s.m2 += (v - s.mean) * (v - s.mean);
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    return s;
}

void expectClose(const LogSummary &got, const Figures &want)
{
    ASSERT_EQ(got.count, want.count);
    if (want.count == 0)
        return;
    EXPECT_NEAR(got.mean(), want.mean, 1e-9 * std::max(1.0, std::fabs(want.mean)));
    EXPECT_NEAR(got.squaredDeviations(), want.m2, 1e-7 * std::max(1.0, want.m2));
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.firstTime, want.firstTime);
    EXPECT_EQ(got.lastTime, want.lastTime);
}

void expectClose(const LogSummary &got, const LogSummary &want)
{
    expectClose(got, Figures{want.count, want.mean(), want.squaredDeviations(), want.min, want.max, want.firstTime, want.lastTime});
}

// A log of readings near 10 V with some invalid ones, a reading per 0.25 s; with `shuffled`
// the rows come in any order of time, as an edited file may hold them.
LogStore sampleLog(qsizetype rows, bool shuffled = false)
{
    std::vector<qsizetype> order(std::size_t(rows), 0);
    for (qsizetype r = 0; r < rows; ++r)
        order[std::size_t(r)] = r;
    std::mt19937 random(472);
    if (shuffled)
        std::shuffle(order.begin(), order.end(), random);
    LogStore store;
    std::normal_distribution<double> noise(10.0, 0.01);
    for (const qsizetype r : order) {
        const bool mainValid = r % 13 != 5;
        const bool subValid = r % 3 == 0;
        store.appendRow({LogCell::number(double(r + 1)), LogCell::number(double(r) * 0.25),
                         mainValid ? LogCell::number(noise(random)) : LogCell::dashes(),
                         subValid ? LogCell::number(50 + double(r % 10) / 100) : LogCell::dashes()});
    }
    return store;
}

const struct {
    double lower, upper;
} ranges[] = {
    {0, 2499.75},       // everything
    {100, 110},         // inside one block
    {200.1, 2000.2},    // whole blocks between partial ones
    {63.75, 64.25},     // across a block edge
    {-5, -1},           // before the log
    {3000, 4000},       // after it
    {7, 6},             // an empty range
    {1000.25, 1000.25}, // one time stamp
};

} // namespace

TEST(LogPoints, WholeLogFiguresMatchADirectComputation)
{
    const LogStore store = sampleLog(5000);
    const LogPoints points = LogPoints::of(store);
    for (int column : {int(LogStore::Data1Column), int(LogStore::Data2Column)})
        expectClose(points.series(column).summary(), direct(store, column, -HUGE_VAL, HUGE_VAL));
    const LogSummary &main = points.main.summary();
    ASSERT_TRUE(main.standardDeviation());
    EXPECT_NEAR(*main.standardDeviation(), std::sqrt(main.squaredDeviations() / double(main.count - 1)), 1e-15);
}

// Time stamps that go back (a file edited by hand, or runs joined out of order) give the same
// figures for a view as time-sorted rows.
TEST(LogPoints, ViewFiguresMatchADirectComputationInAnyRowOrder)
{
    for (const bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled);
        const LogStore store = sampleLog(10000, shuffled); // time stamps 0 .. 2499.75 s
        const LogPoints points = LogPoints::of(store);
        for (const auto &range : ranges) {
            SCOPED_TRACE(range.lower);
            for (int column : {int(LogStore::Data1Column), int(LogStore::Data2Column)})
                expectClose(points.series(column).summary(range.lower, range.upper), direct(store, column, range.lower, range.upper));
        }
    }
}

TEST(LogPoints, PointsAddedOneByOneInAnyOrderEqualThoseGatheredAtOnce)
{
    const LogStore store = sampleLog(3000, true);
    LogPoints added;
    for (qsizetype r = 0; r < store.rowCount(); ++r)
        added.addRows(store, r, r + 1);
    const LogPoints gathered = LogPoints::of(store);
    for (int column : {int(LogStore::Data1Column), int(LogStore::Data2Column)}) {
        const PointSeries &a = added.series(column), &g = gathered.series(column);
        ASSERT_EQ(a.size(), g.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            ASSERT_EQ(a.at(i), g.at(i)) << i;
        for (const auto &range : ranges)
            expectClose(a.summary(range.lower, range.upper), g.summary(range.lower, range.upper));
    }
}

TEST(LogPoints, OnlyRowsWithANumericTimeStampGivePoints)
{
    LogStore store;
    store.appendRow(readingRow(1, 0.5, 1.5, std::nullopt));
    store.appendRow({LogCell::number(2), LogCell::dashes(), LogCell::number(2.5), LogCell::number(3)});
    store.appendRow({LogCell::number(3), LogCell::fromText("1.2E+01"), LogCell::fromText("7.50"), LogCell::text("x")});
    const LogPoints points = LogPoints::of(store);
    ASSERT_EQ(points.main.size(), 2);
    EXPECT_EQ(points.main.at(1), (LogPoint{12, 7.5}));
    EXPECT_EQ(points.second.size(), 0);
}

TEST(PointSeries, ValueSpanOfAnyStretchMatchesAPlainScan)
{
    std::vector<LogPoint> points;
    QRandomGenerator random(7);
    for (int i = 0; i < 5000; ++i)
        points.push_back({double(i), random.bounded(1000.0) - 500});
    const PointSeries series(points);
    for (int trial = 0; trial < 500; ++trial) {
        const qsizetype first = random.bounded(5000);
        const qsizetype end = first + random.bounded(5001 - int(first));
        const std::optional<AxisSpan> span = series.valueSpan(first, end);
        if (first == end) {
            ASSERT_FALSE(span);
            continue;
        }
        const auto [min, max] = std::minmax_element(points.begin() + first, points.begin() + end,
                                                    [](const LogPoint &a, const LogPoint &b) { return a.value < b.value; });
        ASSERT_TRUE(span);
        ASSERT_EQ(span->lower, min->value) << first << ".." << end;
        ASSERT_EQ(span->upper, max->value) << first << ".." << end;
    }
    EXPECT_EQ(series.valueSpan(), series.valueSpan(0, series.size()));
}

TEST(PointSeries, KeepsTimeOrderAndFindsTimes)
{
    PointSeries series;
    for (const double t : {1.0, 2.0, 3.0, 2.0, 0.5})
        series.add({t, t * 10});
    ASSERT_EQ(series.size(), 5);
    for (qsizetype i = 1; i < series.size(); ++i)
        EXPECT_LE(series.at(i - 1).time, series.at(i).time);
    EXPECT_EQ(series.timeSpan(), (AxisSpan{0.5, 3}));
    EXPECT_EQ(series.firstFrom(2), 2);
    EXPECT_EQ(series.firstAfter(2), 4);
    EXPECT_EQ(series.summary(2, 2).count, 2);
    series.clear();
    EXPECT_TRUE(series.isEmpty());
    EXPECT_FALSE(series.valueSpan());
}

TEST(LogSummary, NoSpreadWithOneReading)
{
    LogSummary s;
    s.add(1, 5);
    EXPECT_FALSE(s.standardDeviation());
    EXPECT_EQ(s.timeSpan(), 0);
    s.add(3, 7);
    EXPECT_EQ(s.timeSpan(), 2);
    EXPECT_DOUBLE_EQ(*s.standardDeviation(), std::sqrt(2.0));
}

TEST(LogSummary, DecimalsOfAReading)
{
    const struct {
        double value;
        int decimals;
    } cases[] = {{120, 0},
                 {1.25, 2},
                 {-1.25, 2},
                 {0.1 + 0.2, 1},
                 {1.0001, 4},
                 {1e-3, 3},
                 {1.5e-7, 8},
                 {1e20, 0},
                 {4503599627370497.0, 0},
                 {0.5, 1},
                 {2.5, 1},
                 {0.1234567, 7},
                 {M_PI, 9},
                 {INFINITY, LogSummary::MaxDecimals},
                 {NAN, LogSummary::MaxDecimals}};
    for (const auto &c : cases)
        EXPECT_EQ(LogSummary::decimalsOf(c.value), c.decimals) << c.value;
}

// A new stretch of line begins at the next point added; none before the first point, and none twice
// at one place. A point sorted in before a stretch's start moves the start with the points after it.
TEST(PointSeries, StretchesOfLineBeginWhereRunsBegin)
{
    PointSeries series;
    series.startSegment(); // nothing to break from yet
    for (const double t : {0.0, 1.0})
        series.add({t, 1});
    series.startSegment();
    series.startSegment();
    series.add({1, 2}); // the same time as the last point of the stretch before
    series.add({2, 2});
    EXPECT_EQ(series.segmentStarts(), std::vector<qsizetype>{2});
    EXPECT_EQ(series.at(2), (LogPoint{1, 2}));
    series.add({0.5, 3}); // before both stretches' ends
    EXPECT_EQ(series.segmentStarts(), std::vector<qsizetype>{3});
    EXPECT_EQ(series.at(3), (LogPoint{1, 2}));
    series.clear();
    EXPECT_TRUE(series.segmentStarts().empty());
}

namespace {

// A plain reference of a series: all points in one list kept in time order (a point after those of
// its time), the stretch starts moving on with the points after them.
struct PlainSeries {
    std::vector<LogPoint> points;
    std::vector<qsizetype> starts;

    void add(LogPoint p)
    {
        const auto place = std::upper_bound(points.begin(), points.end(), p,
                                            [](const LogPoint &a, const LogPoint &b) { return a.time < b.time; });
        const qsizetype index = place - points.begin();
        points.insert(place, p);
        for (qsizetype &start : starts)
            start += start > index ? 1 : 0;
    }
    void startSegment()
    {
        const qsizetype size = qsizetype(points.size());
        if (size > 0 && (starts.empty() || starts.back() != size))
            starts.push_back(size);
    }
    Figures summary(double lower, double upper) const
    {
        Figures s;
        double sum = 0;
        for (const LogPoint &p : points) {
            if (p.time < lower || p.time > upper)
                continue;
            s.min = s.count == 0 ? p.value : std::min(s.min, p.value);
            s.max = s.count == 0 ? p.value : std::max(s.max, p.value);
            s.firstTime = s.count == 0 ? p.time : s.firstTime;
            s.lastTime = p.time;
            sum += p.value;
            ++s.count;
        }
        if (s.count == 0)
            return s;
        s.mean = sum / double(s.count);
        for (const LogPoint &p : points)
            if (p.time >= lower && p.time <= upper)
                s.m2 += (p.value - s.mean) * (p.value - s.mean);
        return s;
    }
};

void expectSamePoints(const PointSeries &series, const PlainSeries &plain)
{
    ASSERT_EQ(series.size(), qsizetype(plain.points.size()));
    for (qsizetype i = 0; i < series.size(); ++i)
        ASSERT_EQ(series.at(i), plain.points[std::size_t(i)]) << i;
    EXPECT_EQ(series.segmentStarts(), plain.starts);
}

} // namespace

// Several chunks of points, mostly in time order with repeated times, some sorted in far back, runs
// starting now and then: the points, the stretches, the times found, the figures of any stretch of
// time and the value range of any stretch of points (chunk edges above all) are those of one plain
// list.
TEST(PointSeries, RandomPointsOverSeveralChunksMatchAPlainList)
{
    constexpr qsizetype Count = 3 * PointSeries::ChunkSize + 123;
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> value(1.5, 0.2);
    PointSeries series;
    PlainSeries plain;
    double newest = 0;
    for (qsizetype i = 0; i < Count; ++i) {
        const double u = unit(random);
        double time = newest;
        if (u < 0.0025)
            time = std::floor(unit(random) * newest * 20) / 20; // back in time, often onto a time there is
        else if (u > 0.2)
            time = newest += 0.05;
        const LogPoint p{time, value(random)};
        series.add(p);
        plain.add(p);
        if (i % 10007 == 5000) {
            series.startSegment();
            plain.startSegment();
        }
    }
    expectSamePoints(series, plain);
    EXPECT_EQ(series.timeSpan(), (AxisSpan{plain.points.front().time, plain.points.back().time}));
    expectClose(series.summary(), plain.summary(-HUGE_VAL, HUGE_VAL));

    const auto byTime = [](const LogPoint &a, const LogPoint &b) { return a.time < b.time; };
    std::vector<std::pair<qsizetype, qsizetype>> stretches; // index ranges
    for (qsizetype edge = PointSeries::ChunkSize; edge < Count; edge += PointSeries::ChunkSize)
        for (const qsizetype before : {1, 2, 300})
            for (const qsizetype after : {0, 1, 255, 256, 257})
                stretches.push_back({edge - before, std::min(edge + after, Count)});
    for (int trial = 0; trial < 300; ++trial) {
        const qsizetype first = qsizetype(unit(random) * Count);
        stretches.push_back({first, first + qsizetype(unit(random) * double(Count - first))});
    }
    for (const auto &[first, end] : stretches) {
        SCOPED_TRACE(testing::Message() << first << ".." << end);
        const auto [min, max] = std::minmax_element(plain.points.begin() + first, plain.points.begin() + end,
                                                    [](const LogPoint &a, const LogPoint &b) { return a.value < b.value; });
        const std::optional<AxisSpan> span = series.valueSpan(first, end);
        ASSERT_EQ(span.has_value(), first < end);
        if (span) {
            EXPECT_EQ(span->lower, min->value);
            EXPECT_EQ(span->upper, max->value);
        }
        // The same stretch as times: from the time of its first point to that of its last.
        const double lower = plain.points[std::size_t(first)].time, upper = plain.points[std::size_t(std::max(first, end - 1))].time;
        expectClose(series.summary(lower, upper), plain.summary(lower, upper));
        EXPECT_EQ(series.firstFrom(lower),
                  std::lower_bound(plain.points.begin(), plain.points.end(), LogPoint{lower, 0}, byTime) - plain.points.begin());
        EXPECT_EQ(series.firstAfter(upper),
                  std::upper_bound(plain.points.begin(), plain.points.end(), LogPoint{upper, 0}, byTime) - plain.points.begin());
        EXPECT_EQ(series.firstFrom(lower + 0.01),
                  std::lower_bound(plain.points.begin(), plain.points.end(), LogPoint{lower + 0.01, 0}, byTime) - plain.points.begin());
    }
    EXPECT_EQ(series.firstFrom(newest + 1), Count);
    EXPECT_EQ(series.firstAfter(-1), 0);
}

// Gathering a log's points at once: rows in time order go straight into place; a row that goes back
// in time after more than a chunk of them sorts the lot. Either way the points are those added one by one.
TEST(LogPoints, GatheredOverSeveralChunksInOrAgainstTimeOrder)
{
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        LogStore store;
        PlainSeries plain;
        const qsizetype rows = 2 * PointSeries::ChunkSize + 77;
        for (qsizetype r = 0; r < rows; ++r) {
            const double time = back && r == PointSeries::ChunkSize + 10 ? 3.125 : double(r) / 8;
            const double value = double((r * 7919) % 1000);
            store.appendRow(readingRow(r + 1, time, value, std::nullopt));
            plain.add({time, value});
        }
        const LogPoints points = LogPoints::of(store);
        expectSamePoints(points.main, plain);
        expectClose(points.main.summary(1000, 9000), plain.summary(1000, 9000));
        EXPECT_TRUE(points.second.isEmpty());
    }
}

// A growing series never moves the points it holds (a list that doubles would copy them all, on the
// window's thread, at some reading).
TEST(PointSeries, GrowingLeavesThePointsWhereTheyAre)
{
    PointSeries series;
    series.add({0, 1});
    const LogPoint *first = &series.at(0);
    for (qsizetype i = 1; i < 3 * PointSeries::ChunkSize; ++i)
        series.add({double(i), 1});
    const LogPoint *edge = &series.at(PointSeries::ChunkSize);
    for (qsizetype i = 0; i < 2 * PointSeries::ChunkSize; ++i)
        series.add({double(3 * PointSeries::ChunkSize + i), 1});
    EXPECT_EQ(&series.at(0), first);
    EXPECT_EQ(&series.at(PointSeries::ChunkSize), edge);
    EXPECT_EQ(series.at(PointSeries::ChunkSize), (LogPoint{double(PointSeries::ChunkSize), 1}));
}

TEST(LogPoints, MeterLogRecordsArePlottedAtTheirNumbers)
{
    LogStore log;
    for (const char *value : {"2.5", "OVLOAD", "-1.5E-03", ""})
        log.appendRow({LogCell::fromText("7"), LogCell::dashes(), LogCell::fromText(value), LogCell::fromText("VDC")});
    const LogPoints points = LogPoints::ofRecords(log);
    EXPECT_EQ(points.key, PointKey::RecordNumber);
    ASSERT_EQ(points.main.size(), 2);
    EXPECT_EQ(points.main.at(0), (LogPoint{1, 2.5}));
    EXPECT_EQ(points.main.at(1), (LogPoint{3, -0.0015}));
    EXPECT_TRUE(points.second.isEmpty());
    EXPECT_TRUE(LogPoints::of(log).main.isEmpty()); // no time stamps
}

// The figures show the readings' own resolution: minimum and maximum as logged, mean and deviation
// one decimal finer than the finest reading.
TEST(LogStatistics, FiguresAtTheReadingsResolution)
{
    struct Case {
        const char *what;
        std::vector<double> values;
        QStringList figures; // mean, std. dev., minimum, maximum
    } cases[] = {
        {"whole numbers", {1, 2, 3, 4}, {"2.5", "1.3", "1", "4"}},
        {"five decimals", {1.00001, 1.00002, 1.00004}, {"1.000023", "0.000015", "1.00001", "1.00004"}},
        {"mixed resolutions", {0.5, 1.25}, {"0.875", "0.53", "0.5", "1.25"}},
        {"small readings", {1.5e-7, 2.5e-7}, {"2E-7", "7.1E-8", "1.5E-7", "2.5E-7"}},
        {"one reading", {-3.5}, {"-3.5", "--", "-3.5", "-3.5"}},
    };
    for (const Case &c : cases) {
        LogSummary summary;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            summary.add(double(i), c.values[i]);
        const QStringList line = statisticsLine("Main", "Vdc", summary);
        EXPECT_EQ(line.mid(2, 4), c.figures) << c.what;
    }
}

// Readings of any finite size give finite figures: the sums behind the mean and the deviation never
// overflow (1E200 squared, 1E308 less -1E308) nor vanish (1E-200 squared). Only a deviation truly
// beyond the largest double says that it is out of range.
TEST(LogStatistics, ReadingsAtTheEndsOfTheDoublesGiveFiniteFigures)
{
    constexpr double Largest = std::numeric_limits<double>::max();
    const struct {
        const char *what;
        std::vector<double> values;
        double mean;
        std::optional<double> deviation; // nothing: out of range
    } cases[] = {
        {"1E200 and -1E200", {1e200, -1e200}, 0, 1.4142135623730951e200},
        {"1E308 and -1E308", {1e308, -1e308}, 0, 1.4142135623730951e308},
        {"1E308 three times", {1e308, 1e308, 1e308}, 1e308, 0},
        {"-1E308 and -1.5E308", {-1e308, -1.5e308}, -1.25e308, 3.5355339059327376e307},
        {"1E200 among small readings", {1, 2, 1e200, 3}, 2.5e199, 5e199},
        {"1E-200 and 2E-200", {1e-200, 2e-200}, 1.5e-200, 7.0710678118654757e-201},
        {"the largest double and its negative", {Largest, -Largest}, 0, std::nullopt},
        {"the largest double twice", {Largest, Largest}, Largest, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Point by point, and through the figures of whole blocks merged.
        PointSeries series;
        LogSummary summary;
        for (int repeat = 0; repeat < 300; ++repeat)
            for (std::size_t i = 0; i < c.values.size(); ++i) {
                const double t = double(repeat * c.values.size() + i);
                if (repeat == 0)
                    summary.add(t, c.values[i]);
                series.add({t, c.values[i]});
            }
        // Rounding errs by a fraction of the largest reading.
        double largest = 0;
        for (const double v : c.values)
            largest = std::max(largest, std::fabs(v));
        for (const LogSummary &s : {summary, series.summary(), series.summary(-1, 1e9)}) {
            EXPECT_TRUE(std::isfinite(s.mean()));
            EXPECT_NEAR(s.mean(), c.mean, 1e-12 * largest);
        }
        const std::optional<double> deviation = summary.standardDeviation();
        ASSERT_TRUE(deviation);
        if (c.deviation) {
            EXPECT_TRUE(std::isfinite(*deviation));
            EXPECT_NEAR(*deviation, *c.deviation, 1e-12 * *c.deviation);
            EXPECT_TRUE(std::isfinite(*series.summary().standardDeviation()));
        }
        const QStringList line = statisticsLine("Main", "Vdc", summary);
        for (const QString &figure : line.mid(2, 4))
            EXPECT_FALSE(figure.contains("INF", Qt::CaseInsensitive) || figure.contains("NAN", Qt::CaseInsensitive))
                << figure.toStdString();
        if (!c.deviation) {
            EXPECT_EQ(line[3], "out of range");
        }
    }
}

TEST(LogStatistics, SpansAlongTheBottomAxis)
{
    LogSummary summary;
    summary.add(3, 1);
    summary.add(9.5, 2);
    EXPECT_EQ(statisticsLine("Main", "", summary).last(), "6.5 s");
    EXPECT_EQ(statisticsLine("Values", "", summary, PointKey::RecordNumber).last(), "records 3 to 9.5");
    EXPECT_EQ(statisticsLine("Main", "", LogSummary{}).mid(1), (QStringList{"0", "--", "--", "--", "--", "--"}));
    EXPECT_EQ(keySpanText(2.5, 5.5, PointKey::ElapsedTime), "2.5 s to 5.5 s");
    EXPECT_EQ(keySpanText(1, 500, PointKey::RecordNumber), "records 1 to 500");
}

TEST(RunRecord, OneLinePerRun)
{
    const QDateTime start(QDate(2026, 12, 17), QTime(9, 30, 5));
    const std::vector<RunRecord> runs = {{start, 80500, 80, 0}, {start.addSecs(3600), 1000, 1, 80.5}};
    EXPECT_EQ(runLines(runs),
              (QStringList{"Run 1: started 2026-12-17 09:30:05, ran 01m 20s, 80 readings from 0 s",
                           "Run 2: started 2026-12-17 10:30:05, ran 01s, 1 reading from 80.5 s"}));
    EXPECT_TRUE(runLines({}).isEmpty());
}
