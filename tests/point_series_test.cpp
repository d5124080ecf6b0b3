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
#include <random>

namespace {

// The figures straight from the definitions, over the rows whose time stamp lies in [lower, upper]
// and that hold a number in the column.
LogSummary direct(const LogStore &store, int column, double lower, double upper)
{
    LogSummary s;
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

void expectClose(const LogSummary &got, const LogSummary &want)
{
    ASSERT_EQ(got.count, want.count);
    if (want.count == 0)
        return;
    EXPECT_NEAR(got.mean, want.mean, 1e-9 * std::max(1.0, std::fabs(want.mean)));
    EXPECT_NEAR(got.m2, want.m2, 1e-7 * std::max(1.0, want.m2));
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.firstTime, want.firstTime);
    EXPECT_EQ(got.lastTime, want.lastTime);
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
    EXPECT_NEAR(*main.standardDeviation(), std::sqrt(main.m2 / double(main.count - 1)), 1e-15);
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
