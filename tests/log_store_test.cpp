#include "QtPrinters.h"
#include "common/NumberText.h"
#include "logging/LogStore.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace {

struct CellCase {
    const char *name;
    LogCell cell;
    QString text;                 // what the table shows
    std::optional<double> number; // what the graph takes
};

class LogStoreCells : public ::testing::TestWithParam<CellCase> {};

const CellCase cellCases[] = {
    {"Integer", LogCell::number(3), "3", 3.0},
    {"Hundredths", LogCell::number(12.34), "12.34", 12.34},
    {"Negative", LogCell::number(-0.000123), "-0.000123", -0.000123},
    {"Tiny", LogCell::number(1.5e-7), "1.5E-7", 1.5e-7},
    {"Huge", LogCell::number(1e20), "1E20", 1e20},
    {"NegativeZeroShowsAsZero", LogCell::number(-0.0), "0", -0.0},
    {"NotFiniteIsText", LogCell::number(INFINITY), "INF", std::nullopt},
    {"Dashes", LogCell::dashes(), "--", std::nullopt},
    {"CanonicalTextIsANumber", LogCell::fromText("1.2345"), "1.2345", 1.2345},
    {"TrailingZeroStaysText", LogCell::fromText("1.50"), "1.50", std::nullopt},
    {"LeadingPlusStaysText", LogCell::fromText("+1.234E+00"), "+1.234E+00", std::nullopt},
    {"GroupedStaysText", LogCell::fromText("1,000"), "1,000", std::nullopt},
    {"NegativeZeroTextStaysText", LogCell::fromText("-0"), "-0", std::nullopt},
    {"WordStaysText", LogCell::fromText("VDC"), "VDC", std::nullopt},
    {"EmptyStaysEmpty", LogCell::fromText(""), "", std::nullopt},
    {"NumberTextKeptAsText", LogCell::text("2"), "2", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cells, LogStoreCells, ::testing::ValuesIn(cellCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST_P(LogStoreCells, ReadBackExactly)
{
    const CellCase &c = GetParam();
    LogStore store;
    store.appendRow({LogCell::number(1), LogCell::number(0), c.cell, LogCell::dashes()});
    EXPECT_EQ(store.cellText(0, LogStore::Data1Column), c.text);
    const std::optional<double> number = store.cellNumber(0, LogStore::Data1Column);
    ASSERT_EQ(number.has_value(), c.number.has_value());
    if (number) {
        EXPECT_EQ(*number, *c.number);
        EXPECT_EQ(std::signbit(*number), std::signbit(*c.number)) << *number;
    }
}

TEST(LogStore, TextsAreNumbersExactlyWhenTheyAreTheGeneralNumberText)
{
    // The definition: a text is kept as a number when it is the general number text of its value.
    const auto canonical = [](const QString &text) {
        const std::optional<double> value = numberFromText(text);
        return value && generalNumberText(*value) == text;
    };
    std::mt19937_64 random(472);
    std::uniform_int_distribution<int> digitCount(1, 17), exponent(-9, 17), digit(0, 9);
    QStringList texts = {"0",
                         "-0",
                         "0.0",
                         "00",
                         "01",
                         "1.",
                         ".5",
                         "-.5",
                         "+1",
                         "1e3",
                         "1E3",
                         "1E-6",
                         "1.5E-7",
                         "0.00001",
                         "0.000012",
                         "0.000001",
                         "999999999999999",
                         "1000000000000000",
                         "1E15",
                         "123456789012345.6",
                         "12345678901234.5",
                         "-0.00001",
                         "0.10",
                         "1,5",
                         " 1",
                         "1 ",
                         "--",
                         "",
                         "NAN",
                         "INF",
                         "-INF"};
    for (int i = 0; i < 20000; ++i) {
        // Random decimals of every shape around the fixed-notation limits.
        QString digits;
        for (int d = digitCount(random); d > 0; --d)
            digits += QChar(u'0' + digit(random));
        const int point = exponent(random);
        QString text = point <= 0    ? "0." + QString(-point, u'0') + digits
            : point >= digits.size() ? digits + QString(point - digits.size(), u'0')
                                     : digits.left(point) + "." + digits.mid(point);
        if (random() % 3 == 0)
            text.prepend(u'-');
        texts << text;
        const double value = std::ldexp(double(random() >> 11), int(random() % 120) - 90) * (random() % 2 ? 1 : -1);
        texts << generalNumberText(value);
    }
    for (const QString &text : texts) {
        const LogCell cell = LogCell::fromText(text);
        ASSERT_EQ(cell.isNumber(), canonical(text)) << text.toStdString();
        if (cell.isNumber()) {
            ASSERT_EQ(generalNumberText(cell.value()), text);
        }
    }
}

TEST(LogStore, HeadersCountersAndClear)
{
    LogStore store;
    EXPECT_EQ(store.header(LogStore::IndexColumn), "ID");
    EXPECT_EQ(store.header(LogStore::TimeStampColumn), "Time Stamp");
    EXPECT_EQ(store.header(LogStore::Data1Column), "");
    store.setUnitHeaders("Vdc", "Hz");
    EXPECT_EQ(store.header(LogStore::Data1Column), "Vdc");
    EXPECT_EQ(store.header(LogStore::Data2Column), "Hz");

    for (int i = 0; i < 3; ++i)
        store.appendRow({LogCell::number(i + 1), LogCell::number(i * 0.5), LogCell::number(1.5), LogCell::text("x")});
    store.RunStartCount = 2;
    store.LastElapsed = 1;
    store.ElapsedOffset = 1;
    store.LogSaved = true;
    EXPECT_EQ(store.LogCount(), 3);
    EXPECT_EQ(store.cellText(2, LogStore::IndexColumn), "3");
    EXPECT_EQ(store.cellText(3, LogStore::IndexColumn), ""); // beyond the rows
    EXPECT_EQ(store.cellText(0, 4), "");

    const quint64 generation = store.generation();
    store.clear();
    EXPECT_NE(store.generation(), generation);
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_EQ(store.header(LogStore::Data1Column), "");
    EXPECT_EQ(store.header(LogStore::Data2Column), "");
    EXPECT_EQ(store.RunStartCount, 0);
    EXPECT_EQ(store.LastElapsed, 0);
    EXPECT_EQ(store.ElapsedOffset, 0);
    EXPECT_TRUE(store.LogSaved); // clearing leaves it
    EXPECT_EQ(store.summary(LogStore::Data1Column).count, 0);
}

TEST(LogStore, ReplaceAllTakesAPreparedStoreInOneStep)
{
    LogStore store;
    store.appendRow({LogCell::number(1), LogCell::number(0), LogCell::number(1), LogCell::number(2)});

    LogStore prepared;
    prepared.setUnitHeaders("Values", "Units");
    prepared.appendRow({LogCell::fromText("7"), LogCell::dashes(), LogCell::fromText("+1.2E+00"), LogCell::fromText("VDC")});
    prepared.appendRow({LogCell::fromText("8"), LogCell::dashes(), LogCell::fromText("+1.3E+00"), LogCell::fromText("VDC")});
    prepared.ElapsedOffset = 4.5;
    prepared.LogSaved = true;

    const quint64 generation = store.generation();
    store.replaceAll(std::move(prepared));
    EXPECT_GT(store.generation(), generation);
    ASSERT_EQ(store.rowCount(), 2);
    EXPECT_EQ(store.header(LogStore::Data1Column), "Values");
    EXPECT_EQ(store.cellText(1, LogStore::IndexColumn), "8");
    EXPECT_EQ(store.cellNumber(1, LogStore::IndexColumn), 8.0);
    EXPECT_EQ(store.cellText(1, LogStore::TimeStampColumn), "--");
    EXPECT_EQ(store.cellText(1, LogStore::Data1Column), "+1.3E+00");
    EXPECT_EQ(store.cellText(1, LogStore::Data2Column), "VDC");
    EXPECT_EQ(store.ElapsedOffset, 4.5);
    EXPECT_TRUE(store.LogSaved);
    EXPECT_EQ(store.summary(LogStore::Data1Column).count, 0); // no numbers with a time
}

TEST(LogStore, RowsAcrossChunksStayInPlace)
{
    LogStore store;
    const qsizetype rows = 200000; // several chunks
    for (qsizetype r = 0; r < rows; ++r)
        store.appendRow({LogCell::number(double(r + 1)), LogCell::number(double(r) / 100),
                         r % 7 == 0 ? LogCell::dashes() : LogCell::number(double(r) * 0.25), LogCell::dashes()});
    for (qsizetype r : {qsizetype(0), qsizetype(65535), qsizetype(65536), qsizetype(131071), rows - 1}) {
        EXPECT_EQ(store.cellText(r, LogStore::IndexColumn), QString::number(r + 1));
        EXPECT_EQ(store.cellText(r, LogStore::TimeStampColumn), generalNumberText(double(r) / 100));
        EXPECT_EQ(store.cellText(r, LogStore::Data1Column), r % 7 == 0 ? "--" : generalNumberText(double(r) * 0.25));
    }
    // Four chunks of 65,536 rows of four 8-byte cells, and little beside them.
    const qsizetype chunks = 4 * 65536 * 4 * 8;
    EXPECT_GE(store.allocatedBytes(), chunks);
    EXPECT_LT(store.allocatedBytes(), chunks + chunks / 20);
    EXPECT_LT(LogStore().allocatedBytes(), 1024);
}

namespace {
// The figures straight from the definitions, over all rows with a numeric time and value.
LogSummary direct(const LogStore &store, int column, qsizetype begin, qsizetype end)
{
    LogSummary s;
    std::vector<double> values;
    for (qsizetype r = begin; r < end; ++r) {
        const auto t = store.cellNumber(r, LogStore::TimeStampColumn);
        const auto v = store.cellNumber(r, column);
        if (!t || !v)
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

// A log of readings near 10 V with some invalid ones, a reading per 0.25 s.
LogStore sampleLog(qsizetype rows)
{
    LogStore store;
    std::mt19937 random(472);
    std::normal_distribution<double> noise(10.0, 0.01);
    for (qsizetype r = 0; r < rows; ++r) {
        const bool mainValid = r % 13 != 5;
        const bool subValid = r % 3 == 0;
        store.appendRow({LogCell::number(double(r + 1)), LogCell::number(double(r) * 0.25),
                         mainValid ? LogCell::number(noise(random)) : LogCell::dashes(),
                         subValid ? LogCell::number(50 + double(r % 10) / 100) : LogCell::dashes()});
    }
    return store;
}
} // namespace

TEST(LogStore, SummariesMatchADirectComputation)
{
    const LogStore store = sampleLog(5000);
    for (int column : {int(LogStore::Data1Column), int(LogStore::Data2Column)})
        expectClose(store.summary(column), direct(store, column, 0, store.rowCount()));
    const LogSummary &main = store.summary(LogStore::Data1Column);
    ASSERT_TRUE(main.standardDeviation());
    EXPECT_NEAR(*main.standardDeviation(), std::sqrt(main.m2 / double(main.count - 1)), 1e-15);
}

TEST(LogStore, RangeSummariesMatchADirectComputation)
{
    const LogStore store = sampleLog(10000); // time stamps 0 .. 2499.75 s
    const struct {
        double lower, upper;
        qsizetype first, end;
    } ranges[] = {
        {0, 2499.75, 0, 10000},       // everything
        {100, 110, 400, 441},         // inside one block
        {200.1, 2000.2, 801, 8001},   // whole blocks between partial ones
        {255.75, 256.25, 1023, 1026}, // across a block edge
        {-5, -1, 0, 0},               // before the log
        {3000, 4000, 10000, 10000},   // after it
        {7, 6, 28, 28},               // an empty range
    };
    for (const auto &range : ranges) {
        SCOPED_TRACE(range.lower);
        EXPECT_EQ(store.rowsInTimeRange(range.lower, range.upper), std::pair(range.first, range.end));
        for (int column : {int(LogStore::Data1Column), int(LogStore::Data2Column)})
            expectClose(store.rangeSummary(column, range.lower, range.upper), direct(store, column, range.first, range.end));
    }
}

TEST(LogStore, NoSpreadWithOneReading)
{
    LogSummary s;
    s.add(1, 5);
    EXPECT_FALSE(s.standardDeviation());
    EXPECT_EQ(s.timeSpan(), 0);
    s.add(3, 7);
    EXPECT_EQ(s.timeSpan(), 2);
    EXPECT_DOUBLE_EQ(*s.standardDeviation(), std::sqrt(2.0));
}
