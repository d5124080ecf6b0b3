/*
 * Checks the parser that turns a meter's log reply into LogStore rows. Records are separated by
 * commas; each is cut at blank runs into ID, value and units, with "--" in the second column. A
 * helper feeds a whole reply, finishes and takes the log; parametrized cases pin the cutting
 * rules. Other tests check record counts and trace lines, the text and number kept for each value,
 * memory use, graph points, sameness under any split of the reply into feeds, and row counts for
 * random bytes.
 */
#include "LogFiles.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "logging/MeterLogParser.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

LogStore parsed(QByteArrayView reply)
{
    MeterLogParser parser;
    parser.feed(reply);
    // finish closes a last record that has no comma; without it, that record would be lost.
    parser.finish();
    return parser.takeLog();
}

// Flattens a log to each row's cell texts, column by column, so whole logs compare as lists.
QList<QStringList> rows(const LogStore &log)
{
    QList<QStringList> all;
    for (qsizetype r = 0; r < log.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < LogStore::ColumnCount; ++c)
            cells << log.cellText(r, c);
        all << cells;
    }
    return all;
}

struct ReplyCase {
    const char *what;
    const char *reply;
    QList<QStringList> rows;
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.what;
}

class MeterLogReplies : public ::testing::TestWithParam<ReplyCase> {};

} // namespace

TEST_P(MeterLogReplies, Rows)
{
    const ReplyCase &c = GetParam();
    const LogStore log = parsed(c.reply);
    EXPECT_EQ(rows(log), c.rows);
    // Parsed logs name the two data columns Values and Units, not units taken from readings.
    EXPECT_EQ(log.header(LogStore::Data1Column), "Values");
    EXPECT_EQ(log.header(LogStore::Data2Column), "Units");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeterLogReplies,
    ::testing::Values(
        ReplyCase{"the worked example", "A B C,D  E F G,", {{"A", "--", "B", "C"}, {"D", "--", "E", "F G"}}},
        ReplyCase{"the simulator's records",
                  "1 1.00010e+00 VDC,2 1.00020e+00 VDC,",
                  {{"1", "--", "1.00010e+00", "VDC"}, {"2", "--", "1.00020e+00", "VDC"}}},
        ReplyCase{"two commas in a row store nothing", "1 2 V,,3 4 V,", {{"1", "--", "2", "V"}, {"3", "--", "4", "V"}}},
        ReplyCase{"units with blanks", "7 21.5 DEG C,8 1.5 V AC+DC,", {{"7", "--", "21.5", "DEG C"}, {"8", "--", "1.5", "V AC+DC"}}},
        ReplyCase{"several blanks between fields", "1    2.5     V  ,", {{"1", "--", "2.5", "V"}}},
        ReplyCase{"one run of blanks", "1 2,", {{"1", "--", "", "1 2"}}}, ReplyCase{"no blanks", "ABC,", {{"", "--", "", "ABC"}}},
        ReplyCase{"a record beginning with blanks is cut as without them",
                  "1 2 V, 3 4 V,\t5 6 V,",
                  {{"1", "--", "2", "V"}, {"3", "--", "4", "V"}, {"5", "--", "6", "V"}}},
        ReplyCase{"a last record without its comma is stored", "1 2 V,3 4 V", {{"1", "--", "2", "V"}, {"3", "--", "4", "V"}}},
        ReplyCase{"blanks after the last comma are no record", "1 2 V,  \r", {{"1", "--", "2", "V"}}}, ReplyCase{"an empty log", "", {}},
        ReplyCase{"only commas", ",,,", {}}),
    CaseNamedBy<&ReplyCase::what>());

TEST(MeterLogParser, CountsAndTracesTheRecords)
{
    MeterLogParser parser;
    // An empty record between two commas is not counted or traced.
    parser.feed("A B C,,D  E F G,");
    EXPECT_EQ(parser.records(), 2);
    EXPECT_EQ(parser.traceLines(), (QStringList{"Record 1: 'A B C'", "Record 2: 'D  E F G'"}));
    parser.feed("H I J");
    // "H I J" has no closing comma yet, so it is counted only after finish.
    EXPECT_EQ(parser.records(), 2); // not closed yet
    parser.finish();
    EXPECT_EQ(parser.records(), 3);
}

TEST(MeterLogParser, TracesOnlyTheFirstRecords)
{
    MeterLogParser parser;
    for (int i = 0; i < 500; ++i)
        parser.feed("1 2 V,");
    EXPECT_EQ(parser.records(), 500);
    // Tracing stops at TracedRecords lines, while counting goes on to all 500 records.
    EXPECT_EQ(parser.traceLines().size(), MeterLogParser::TracedRecords);
}

TEST(MeterLogParser, ValuesKeepTheirTextAndGiveTheirNumber)
{
    const LogStore log = parsed("12 1.5 V,13 1.50 V,14 ERR V,");
    EXPECT_EQ(log.cellNumber(0, LogStore::IndexColumn), 12);
    EXPECT_EQ(log.cellNumber(0, LogStore::Data1Column), 1.5);
    EXPECT_EQ(log.cellNumber(1, LogStore::Data1Column), 1.5);
    // The number is read from the text, but the text is kept as it came: "1.50" stays "1.50" with
    // number 1.5, and "ERR" has no number.
    EXPECT_EQ(log.cellText(1, LogStore::Data1Column), "1.50");
    EXPECT_EQ(log.cellNumber(2, LogStore::Data1Column), std::nullopt);
    // A parsed log has no numeric time stamps, so its graph points cannot be keyed by time.
    EXPECT_EQ(log.cellNumber(0, LogStore::TimeStampColumn), std::nullopt); // no graph points
}

// The meter writes each value in its own form ("1.00010e+00"): distinct values cost no more than
// one value repeated, and export as they came.
TEST(MeterLogParser, DistinctValuesCostWhatOneRepeatedValueCosts)
{
    QByteArray distinct, repeated;
    for (int i = 1; i <= 3000; ++i) {
        // Each value differs, as in "1.00001e+00" to "1.03000e+00"; the repeated log uses one
        // value throughout.
        distinct += QByteArray::number(i) + " " + QByteArray::number(1 + i * 1e-5, 'e', 5) + " VDC,";
        repeated += QByteArray::number(i) + " 1.00000e+00 VDC,";
    }
    const LogStore log = parsed(distinct);
    ASSERT_EQ(log.rowCount(), 3000);
    EXPECT_EQ(log.cellText(2999, LogStore::Data1Column), "1.03000e+00");
    EXPECT_EQ(log.cellNumber(2999, LogStore::Data1Column), 1.03);
    EXPECT_EQ(log.allocatedBytes(), parsed(repeated).allocatedBytes());
    const QByteArray bytes = exported(log);
    // Skips the first two bytes, then reads the rest as UTF-16 code units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // The export gives semicolon-separated cells and CRLF line ends, with each value's text as
    // parsed; 1 + 2999e-5 is "1.02999e+00".
    EXPECT_TRUE(text.endsWith("\r\n2999;--;1.02999e+00;VDC\r\n3000;--;1.03000e+00;VDC\r\n")) << text.right(80).toStdString();
}

// The graph's points come with the records, the same as those of the log they make.
TEST(MeterLogParser, PointsComeWithTheRecords)
{
    MeterLogParser parser;
    // The records with numbers are 1, 3, 5 and 6, giving points (1, 2.5), (3, -0.0015), (5,
    // 1.0001) and (6, 7). OVLOAD has no number, and "4  V" is cut into units alone.
    parser.feed("1 2.5 VDC,2 OVLOAD VDC,3 -1.5E-03 VDC,4  V,5 1.00010e+00 VDC,6 7 V");
    parser.finish();
    const LogPoints points = parser.takePoints();
    const LogPoints ofLog = LogPoints::ofRecords(parser.takeLog());
    // Points are keyed by record number, the ID field.
    EXPECT_EQ(points.key, PointKey::RecordNumber);
    ASSERT_EQ(points.main.size(), 4);
    for (qsizetype i = 0; i < points.main.size(); ++i)
        EXPECT_EQ(points.main.at(i), ofLog.main.at(i));
    EXPECT_EQ(points.main.at(3), (LogPoint{6, 7}));
    EXPECT_TRUE(points.second.isEmpty());
    EXPECT_EQ(points.main.summary().mean(), ofLog.main.summary().mean());
}

TEST(MeterLogParser, AnySplitOfTheReplyGivesTheSameRows)
{
    QByteArray reply;
    // A fixed seed makes the same reply and the same splits on every run.
    QRandomGenerator random(472);
    for (int i = 1; i <= 2000; ++i) {
        // Adds one to three blanks between ID and value, with "DEG C" units every fifth record;
        // every 97th record is followed by an extra empty record.
        reply += QByteArray::number(i) + QByteArray(int(random.bounded(1, 4)), ' ') + QByteArray::number(1 + i * 1e-4, 'e', 5) + "  "
            + (i % 5 ? "VDC" : "DEG C") + ",";
        if (i % 97 == 0)
            reply += ",";
    }
    const QList<QStringList> whole = rows(parsed(reply));
    ASSERT_EQ(whole.size(), 2000);
    for (int round = 0; round < 50; ++round) {
        MeterLogParser parser;
        for (qsizetype at = 0; at < reply.size();) {
            // Round 0 feeds one byte at a time; later rounds feed random pieces of 1 to 199 bytes.
            const qsizetype piece = round == 0 ? 1 : qsizetype(random.bounded(1, 200));
            // The last piece is cut to the bytes left; at may then pass the end, which ends the
            // loop.
            parser.feed(QByteArrayView(reply).sliced(at, std::min(piece, reply.size() - at)));
            at += piece;
        }
        parser.finish();
        EXPECT_EQ(rows(parser.takeLog()), whole) << "round " << round;
    }
}

TEST(MeterLogParser, AnyBytesParseWithoutHarm)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        // Random lengths up to 2999 bytes of any value, fed in one piece.
        QByteArray bytes(int(random.bounded(3000)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        MeterLogParser parser;
        parser.feed(bytes);
        parser.finish();
        const qsizetype records = parser.records();
        // Whatever the bytes, the taken log has exactly as many rows as the parser counted
        // records.
        EXPECT_EQ(parser.takeLog().rowCount(), records);
    }
}
