#include "LogFiles.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "common/NumberText.h"
#include "logging/BackgroundTask.h"
#include "logging/CsvExport.h"
#include "logging/CsvImport.h"
#include "logging/LogPoints.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList row(const LogStore &log, qsizetype r)
{
    QStringList cells;
    for (int c = 0; c < LogStore::ColumnCount; ++c)
        cells << log.cellText(r, c);
    return cells;
}

QStringList headers(const LogStore &log)
{
    return {log.header(LogStore::Data1Column), log.header(LogStore::Data2Column)};
}

// A log of `rows` rows, every 997th of texts with separators, quotes, line ends and characters of
// several UTF-8 bytes, the others as reading(i) makes them.
template <class Reading>
LogStore logWithQuotedRows(int rows, Reading reading)
{
    LogStore log;
    log.setUnitHeaders("\u00b5V", "\u00b0C");
    for (int i = 1; i <= rows; ++i) {
        if (i % 997 == 0)
            log.appendRow({LogCell::number(i), LogCell::number(i), LogCell::text("a;\"b\"\r\nc"), LogCell::text("\u00b5\u00b0 \u20ac")});
        else
            log.appendRow(reading(i));
    }
    return log;
}

bool samePoints(const PointSeries &a, const PointSeries &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a.at(i) == b.at(i)))
            return false;
    return true;
}

// What a read in parts must give: the same as the read in one.
void expectSameRead(const CsvImport &parted, const CsvImport &whole)
{
    EXPECT_EQ(parted.readings, whole.readings);
    EXPECT_TRUE(sameLog(parted.log, whole.log));
    EXPECT_EQ(parted.noReadingsReason, whole.noReadingsReason);
    EXPECT_EQ(parted.lastLineIncomplete, whole.lastLineIncomplete);
    EXPECT_EQ(parted.log.ElapsedOffset, whole.log.ElapsedOffset);
    EXPECT_EQ(parted.log.allocatedBytes(), whole.log.allocatedBytes());
    EXPECT_TRUE(samePoints(parted.points.main, whole.points.main));
    EXPECT_TRUE(samePoints(parted.points.second, whole.points.second));
}

} // namespace

TEST(CsvImport, ExportedLogReadsBackAndExportsToTheSameBytes)
{
    // Readings as the meter gives them: numbers of at most 15 significant digits.
    const auto reading = [](double value) { return numberFromText(generalNumberText(value)); };
    LogStore log;
    log.setUnitHeaders("Vdc", "Hz");
    for (int i = 1; i <= 3000; ++i)
        log.appendRow(
            readingRow(i, i * 0.25 + 120.5, i % 7 ? reading(1.2345 + i * 1e-4) : std::nullopt, i % 3 ? reading(-5e-9 * i) : std::nullopt));
    const QByteArray bytes = exported(log);
    const CsvImport back = readCsvLog(bytes);
    EXPECT_EQ(back.readings, 3000);
    EXPECT_TRUE(sameLog(back.log, log));
    EXPECT_EQ(exported(back.log), bytes);
    EXPECT_TRUE(back.log.LogSaved);
    EXPECT_DOUBLE_EQ(back.log.ElapsedOffset, 3000 * 0.25 + 120.5);
    EXPECT_DOUBLE_EQ(back.log.LastElapsed, back.log.ElapsedOffset);
    EXPECT_EQ(back.log.RunStartCount, 0);
    // The graph's points: the same figures as the live log's.
    const LogPoints backPoints = LogPoints::of(back.log), points = LogPoints::of(log);
    EXPECT_EQ(backPoints.main.summary().count, points.main.summary().count);
    EXPECT_EQ(backPoints.second.summary().count, points.second.summary().count);
    EXPECT_DOUBLE_EQ(backPoints.second.summary().mean(), points.second.summary().mean());
}

TEST(CsvImport, FieldsGoToTheColumnsAtTheirPositions)
{
    const ColumnOrder idLast{1, 2, 3, 0};
    const LogStore log = twoReadings();
    const QByteArray bytes = exported(log, idLast);
    const CsvImport back = readCsvLog(bytes, idLast);
    ASSERT_EQ(back.readings, 2);
    for (qsizetype r = 0; r < 2; ++r)
        EXPECT_EQ(row(back.log, r), row(log, r));
    // The header carries the headers of positions 2 and 3 only: the 2nd reading's units and "ID".
    EXPECT_EQ(headers(back.log), (QStringList{"", "Hz"}));
    EXPECT_EQ(exported(back.log, idLast), bytes);
}

struct TextCase {
    const char *what;
    const char *text; // the file's text
    qsizetype readings;
    QStringList units;
    QStringList lastRow; // the last row's cells
    double offset;
    bool incomplete = false; // the last line has no line end and is not read
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.what;
}

class CsvImportTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(CsvImportTexts, Read)
{
    const TextCase &c = GetParam();
    const CsvImport back = readCsvLog(utf16File(QString::fromUtf8(c.text)));
    EXPECT_EQ(back.readings, c.readings);
    EXPECT_EQ(back.log.rowCount(), c.readings);
    EXPECT_EQ(headers(back.log), c.units);
    if (c.readings > 0) {
        EXPECT_EQ(row(back.log, c.readings - 1), c.lastRow);
    }
    EXPECT_DOUBLE_EQ(back.log.ElapsedOffset, c.offset);
    EXPECT_EQ(back.lastLineIncomplete, c.incomplete);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvImportTexts,
    ::testing::Values(
        TextCase{"CR LF line ends",
                 "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;1.25;1.75;50\r\n",
                 2,
                 {"V", "Hz"},
                 {"2", "1.25", "1.75", "50"},
                 1.25},
        TextCase{"LF line ends", "Data Log;\"x\";V;Hz\n1;0;1.5;--\n2;1.25;1.75;50\n", 2, {"V", "Hz"}, {"2", "1.25", "1.75", "50"}, 1.25},
        TextCase{"separator inside the quoted identification",
                 "Data Log;\"ORVELTRON; K472\";V;Hz\r\n1;0;1.5;--\r\n",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "--"},
                 0},
        TextCase{"blanks around the units", "Data Log;\"x\";  mV \t;\tHz \r\n1;0;1.5;--\r\n", 1, {"mV", "Hz"}, {"1", "0", "1.5", "--"}, 0},
        TextCase{"header line only", "Data Log;\"x\";V;Hz\r\n", 0, {"V", "Hz"}, {}, 0}, TextCase{"empty file", "", 0, {"", ""}, {}, 0},
        TextCase{"a last line without its line end is not read",
                 "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;1;1.6; 7 ",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "--"},
                 0,
                 true},
        TextCase{"a reading cut in its last field is no shorter number",
                 "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;1;1.2345;5",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "--"},
                 0,
                 true},
        TextCase{"a last line cut off before its last field is not read",
                 "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;1;1.",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "--"},
                 0,
                 true},
        TextCase{"a last line that lost only its line feed is not read",
                 "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;1;1.6;7\r",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "--"},
                 0,
                 true},
        TextCase{"a file of short lines does not read its last line without line end",
                 "Data Log;\"x\";V\r\n1;5\r\n2;6",
                 1,
                 {"V", ""},
                 {"1", "5", "", ""},
                 5,
                 true},
        TextCase{"a header line and a last line without its line end", "Data Log;\"x\";V;Hz\r\n1;0;1.5;--", 0, {"V", "Hz"}, {}, 0, true},
        TextCase{"blanks after the last line end are no line",
                 "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n \t",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "--"},
                 0},
        TextCase{"fields after the fourth are ignored",
                 "Data Log;\"x\";V;Hz;extra\r\n1;0;1.5;2;3;4\r\n",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "2"},
                 0},
        TextCase{"short lines leave cells empty", "Data Log;\"x\";V\r\n1;5\r\n", 1, {"V", ""}, {"1", "5", "", ""}, 5},
        TextCase{"time stamp that is not a number gives offset 0",
                 "Data Log;\"x\";Values;Units\r\n1;--;1.00010e+00;VDC\r\n",
                 1,
                 {"Values", "Units"},
                 {"1", "--", "1.00010e+00", "VDC"},
                 0},
        TextCase{"texts are kept as written", "Data Log;\"x\";V;\r\n007;1.50;+2;1e3\r\n", 1, {"V", ""}, {"007", "1.50", "+2", "1e3"}, 1.5},
        TextCase{"blank lines at the end add no rows",
                 "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n\r\n \r\n\r\n",
                 1,
                 {"V", "Hz"},
                 {"1", "0", "1.5", "--"},
                 0},
        TextCase{"a blank line between readings stays a row",
                 "Data Log;\"x\";V;Hz\n1;0;1.5;--\n\n3;1;1.6;7\n\n",
                 3,
                 {"V", "Hz"},
                 {"3", "1", "1.6", "7"},
                 1},
        TextCase{"only blank lines after the header", "Data Log;\"x\";V;Hz\r\n\r\n\r\n", 0, {"V", "Hz"}, {}, 0},
        TextCase{"comma-separated lines are no readings", "ID,Time,V,Hz\r\n1,0,1.5,--\r\n2,1,1.6,7\r\n", 0, {"", ""}, {}, 0},
        TextCase{"quotes are not kept, two in quotes are one",
                 "Data Log;\"a \"\"b\"\"\";\"V;x\";\r\n\"1\";2;\"say \"\"hi\"\"\";\r\n",
                 1,
                 {"V;x", ""},
                 {"1", "2", "say \"hi\"", ""},
                 2}),
    CaseNamedBy<&TextCase::what>());

// A program stopped while it wrote its last row leaves that row cut anywhere: the rows before it
// come back whole, and the cut row is never read (not even as a shorter number), which the import
// tells.
TEST(CsvImport, ARowCutAnywhereLeavesTheRowsBeforeItWholeAndIsNotRead)
{
    LogStore log;
    log.setUnitHeaders("VDC", "Hz");
    log.appendRow(readingRow(1, 0.5, 1.2345, 50.01));
    log.appendRow(readingRow(2, 1.5, -0.00012, 49.99));
    const QByteArray whole = exported(log);
    const qsizetype lastRowStart = whole.lastIndexOf(QByteArray("\r\0\n\0", 4), whole.size() - 5) + 4;
    for (qsizetype cut = lastRowStart; cut < whole.size(); cut += 2) {
        SCOPED_TRACE(cut);
        const CsvImport back = readCsvLog(whole.first(cut));
        ASSERT_EQ(back.readings, 1);
        EXPECT_EQ(row(back.log, 0), row(log, 0));
        EXPECT_EQ(back.lastLineIncomplete, cut > lastRowStart);
        EXPECT_EQ(back.noReadingsReason, "");
    }
    const CsvImport complete = readCsvLog(whole);
    EXPECT_EQ(complete.readings, 2);
    EXPECT_FALSE(complete.lastLineIncomplete);
}

// A file without a reading says why, also when its only line or its last one has no line end.
TEST(CsvImport, AFileWithoutReadingsSaysWhy)
{
    const struct {
        const char *what;
        const char *text;
        const char *reason;
        bool incomplete;
    } cases[] = {
        {"comma-separated lines", "ID,Time,V,Hz\r\n1,0,1.5,--\r\n2,1,1.6,7\r\n", "no line after the first holds fields separated by \";\"",
         false},
        {"comma-separated lines, the last without its line end", "ID,Time,V,Hz\r\n1,0,1.5,--\r\n2,1,1.6,7",
         "no line after the first holds fields separated by \";\"", true},
        {"comma-separated, one line after the header without its line end", "ID,Time,V,Hz\r\n1,0,1.5,--",
         "no line after the first holds fields separated by \";\"", true},
        {"one line without a line end", "Data Log;\"x\";V;Hz", "the first line has no line end", true},
        {"lines ended by carriage returns alone", "Data Log;\"x\";V;Hz\r1;0;1.5;--\r", "the first line has no line end", true},
        {"a header line and a cut reading", "Data Log;\"x\";V;Hz\r\n1;0;1.", "", true},
        {"a header line and blank lines", "Data Log;\"x\";V;Hz\r\n\r\n", "", false},
        {"a header line only", "Data Log;\"x\";V;Hz\r\n", "", false},
        {"an empty file", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CsvImport back = readCsvLog(utf16File(QString::fromUtf8(c.text)));
        EXPECT_EQ(back.readings, 0);
        EXPECT_EQ(back.noReadingsReason, c.reason);
        EXPECT_EQ(back.lastLineIncomplete, c.incomplete);
    }
    // A log without readings is no such file: nothing to explain.
    EXPECT_EQ(readCsvLog(utf16File("Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n")).noReadingsReason, "");
}

TEST(CsvImport, NumbersStayNumbersAndTextsText)
{
    const CsvImport back = readCsvLog(utf16File("Data Log;\"x\";V;\r\n1;0.5;1.50;--\r\n"));
    ASSERT_EQ(back.readings, 1);
    EXPECT_EQ(back.log.cellNumber(0, LogStore::TimeStampColumn), 0.5);
    EXPECT_FALSE(back.log.isTextCell(0, LogStore::TimeStampColumn));
    // "1.50" reads back as written, and counts as the number it is.
    EXPECT_EQ(back.log.cellText(0, LogStore::Data1Column), "1.50");
    EXPECT_TRUE(back.log.isTextCell(0, LogStore::Data1Column));
    EXPECT_EQ(back.log.cellNumber(0, LogStore::Data1Column), 1.5);
    EXPECT_EQ(LogPoints::of(back.log).main.summary().count, 1);
    EXPECT_EQ(back.log.cellNumber(0, LogStore::Data2Column), std::nullopt);
}

// A file saved again by a spreadsheet: its number forms keep their text and give their values, for
// the graph, the statistics and the next run's time stamps, and export again as they were.
TEST(CsvImport, SpreadsheetNumberFormsKeepTheirTextAndGiveTheirValues)
{
    QString file = QStringLiteral("Data Log;\"x\";V;A\r\n"
                                  "1;1E+20;1.2E-06;+5\r\n"
                                  "2;1e-6;120.50;-0.0\r\n"
                                  "3;120.50;1e-6;1.00010e+00\r\n");
    const CsvImport back = readCsvLog(utf16File(file));
    ASSERT_EQ(back.readings, 3);
    const struct {
        qsizetype row;
        int column;
        const char *text;
        double value;
    } cells[] = {
        {0, LogStore::TimeStampColumn, "1E+20", 1e20},
        {0, LogStore::Data1Column, "1.2E-06", 1.2e-6},
        {0, LogStore::Data2Column, "+5", 5},
        {1, LogStore::TimeStampColumn, "1e-6", 1e-6},
        {1, LogStore::Data1Column, "120.50", 120.5},
        {1, LogStore::Data2Column, "-0.0", 0},
        {2, LogStore::Data2Column, "1.00010e+00", 1.0001},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(back.log.cellText(c.row, c.column), c.text);
        EXPECT_EQ(back.log.cellNumber(c.row, c.column), c.value);
    }
    const LogPoints points = LogPoints::of(back.log);
    EXPECT_EQ(points.main.size(), 3);
    EXPECT_EQ(points.second.size(), 3);
    EXPECT_DOUBLE_EQ(points.main.summary().max, 120.5);
    // The last time stamp, "120.50", is where the next run continues.
    EXPECT_DOUBLE_EQ(back.log.ElapsedOffset, 120.5);
    EXPECT_EQ(exported(back.log), utf16File(file.replace("\"x\"", "\"" + TestIdn + "\"")));
}

// Each form a number comes in, from the meter, a spreadsheet or the program itself, and texts that
// only look like numbers: a file of them imports and exports to the same bytes, each cell showing
// its text as it came and counting as the number it reads as.
TEST(CsvImport, EveryNumberFormExportsAsItCame)
{
    const struct {
        const char *text;
        std::optional<double> value;
    } forms[] = {
        {"1.00010e+00", 1.0001},
        {"-2.50000e-03", -0.0025},
        {"9.90000e+37", 9.9e37},
        {"1.2E-06", 1.2e-6},
        {"1.23E+05", 123000},
        {"6.02E+23", 6.02e23},
        {"1E+23", 1e23},
        {"1.5E-005", 1.5e-5},
        {"2e5", 2e5},
        {"120.50", 120.5},
        {"+5", 5},
        {"-0.0", -0.0},
        {"0.000001", 1e-6},
        {"1.5E-7", 1.5e-7},
        {"0.25", 0.25},
        {"8589934592.5", 8589934592.5},
        {"007", 7},
        {"1.", 1},
        {".5", 0.5},
        {"1,5", 1.5},
        {"-0,25", -0.25},
        {"120,50", 120.5},
        {"1,2E-06", 1.2e-6},
        {"1,5e+03", 1500},
        {"007,5", 7.5},
        {"1,2,3", std::nullopt},
        {"1,2.5", std::nullopt},
        {"1 234,5", std::nullopt},
        {"ERR", std::nullopt},
        {"--", std::nullopt},
    };
    QString file = QStringLiteral("Data Log;\"") + TestIdn + QStringLiteral("\";V;A\r\n");
    int id = 0;
    for (const auto &form : forms) {
        const QString text = QString::fromLatin1(form.text);
        file += QString::number(++id) + u';' + text + u';' + text + u';' + text + QStringLiteral("\r\n");
    }
    const QByteArray bytes = utf16File(file);
    const CsvImport back = readCsvLog(bytes);
    ASSERT_EQ(back.readings, id);
    for (qsizetype r = 0; r < back.readings; ++r) {
        SCOPED_TRACE(forms[r].text);
        for (int column = LogStore::TimeStampColumn; column < LogStore::ColumnCount; ++column) {
            EXPECT_EQ(back.log.cellText(r, column), QString::fromLatin1(forms[r].text));
            EXPECT_EQ(back.log.cellNumber(r, column), forms[r].value);
        }
    }
    EXPECT_EQ(exported(back.log), bytes);
}

// A log of distinct numbers each in a form of its own, as a spreadsheet or the meter writes them,
// costs what the same numbers cost: nothing is kept per text.
TEST(CsvImport, DistinctNumbersInTheirOwnFormCostWhatNumbersCost)
{
    QString file = QStringLiteral("Data Log;\"x\";V;A\r\n");
    LogStore numbers;
    for (int i = 0; i < 5000; ++i) {
        const double value = 1 + i * 1e-5;
        file += QString::number(i + 1) + QStringLiteral(";") + QString::number(i * 0.05, 'E', 2) + u';' + QString::number(value, 'e', 5)
            + u';' + QString::number(-value, 'E', 4) + QStringLiteral("\r\n");
        numbers.appendRow(readingRow(i + 1, i * 0.05, value, -value));
    }
    const CsvImport back = readCsvLog(utf16File(file));
    ASSERT_EQ(back.readings, 5000);
    EXPECT_EQ(back.log.cellText(4999, LogStore::Data1Column), "1.04999e+00");
    EXPECT_EQ(back.log.allocatedBytes(), numbers.allocatedBytes());
}

// A spreadsheet in a German or French locale saves a log as UTF-8 with a byte-order mark and writes
// its numbers with a decimal comma. With ";" between the fields a comma is no separator: such cells
// are numbers for the graph, the statistics and the time base, and keep their text as written.
TEST(CsvImport, DecimalCommasAreNumbersWithTheirTextKept)
{
    QString text = QStringLiteral("Data Log;\"x\";Vdc;Hz\r\n");
    LogStore numbers;
    for (int i = 1; i <= 20; ++i) {
        text += QStringLiteral("%1;%2,5;1,%3;-0,25\r\n").arg(i).arg(i - 1).arg(2345 + i);
        numbers.appendRow(readingRow(i, i - 0.5, 1 + (2345 + i) * 1e-4, -0.25));
    }
    const CsvImport back = readCsvLog(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    ASSERT_EQ(back.readings, 20);
    EXPECT_EQ(back.log.cellText(0, LogStore::Data1Column), "1,2346");
    EXPECT_EQ(back.log.cellNumber(0, LogStore::Data1Column), 1.2346);
    EXPECT_EQ(back.log.cellText(19, LogStore::TimeStampColumn), "19,5");
    ASSERT_EQ(back.points.main.size(), 20);
    ASSERT_EQ(back.points.second.size(), 20);
    EXPECT_EQ(back.points.main.summary().count, 20);
    EXPECT_DOUBLE_EQ(back.points.main.summary().max, 1.2365);
    EXPECT_EQ(back.points.main.at(19), (LogPoint{19.5, 1.2365}));
    EXPECT_DOUBLE_EQ(back.log.ElapsedOffset, 19.5); // the next run's time stamps go on from here
    // They cost what numbers cost, and export as they came.
    EXPECT_EQ(back.log.allocatedBytes(), numbers.allocatedBytes());
    EXPECT_EQ(exported(back.log), utf16File(text.replace("\"x\"", "\"" + TestIdn + "\"")));
}

struct EncodingCase {
    const char *what;
    QByteArray (*encode)(const QString &text);
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.what;
}

class CsvImportEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CsvImportEncodings, ReadTheSameAsTheProgramsOwn)
{
    const QString text = QStringLiteral("Data Log;\"ORVELTRON, K472\";\u00b5V;\u00b0C\r\n1;0;1.5;21.25\r\n2;0.5;-1.5E-7;--\r\n");
    const CsvImport own = readCsvLog(utf16File(text));
    const CsvImport other = readCsvLog(GetParam().encode(text));
    ASSERT_EQ(own.readings, 2);
    EXPECT_EQ(headers(own.log), (QStringList{"\u00b5V", "\u00b0C"}));
    EXPECT_TRUE(sameLog(other.log, own.log));
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvImportEncodings,
                         ::testing::Values(EncodingCase{"UTF-8", [](const QString &t) { return t.toUtf8(); }},
                                           EncodingCase{"UTF-8 with byte-order mark",
                                                        [](const QString &t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); }},
                                           EncodingCase{"UTF-16 big-endian with byte-order mark",
                                                        [](const QString &t) {
                                                            QStringEncoder encode(QStringConverter::Utf16BE,
                                                                                  QStringConverter::Flag::WriteBom);
                                                            return QByteArray(encode(t));
                                                        }},
                                           EncodingCase{"UTF-16 big-endian without byte-order mark",
                                                        [](const QString &t) {
                                                            QStringEncoder encode(QStringConverter::Utf16BE);
                                                            return QByteArray(encode(t));
                                                        }},
                                           EncodingCase{"UTF-16 little-endian without byte-order mark",
                                                        [](const QString &t) {
                                                            QStringEncoder encode(QStringConverter::Utf16LE);
                                                            return QByteArray(encode(t));
                                                        }}),
                         CaseNamedBy<&EncodingCase::what>());

TEST(CsvImport, AnyBytesReadWithoutHarm)
{
    QRandomGenerator random(472);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes(int(random.bounded(4000)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        if (round % 3 == 0)
            bytes.prepend("\xFF\xFE", 2);
        const CsvImport back = readCsvLog(bytes);
        EXPECT_EQ(back.readings, back.log.rowCount());
        EXPECT_TRUE(back.log.LogSaved);
    }
    // A lone quote leaves the rest of the file inside one field.
    EXPECT_EQ(readCsvLog(utf16File("Data Log;\"x\r\n1;2;3;4\r\n")).readings, 0);
    // Half a code unit at the end is dropped.
    EXPECT_EQ(readCsvLog(utf16File("Data Log\r\n1;2\r\n") + "\x31").readings, 1);
}

TEST(CsvImport, ProgressCountsTheBytesScanned)
{
    LogStore log;
    for (int i = 1; i <= 5000; ++i)
        log.appendRow(readingRow(i, i, i, i));
    const QByteArray bytes = exported(log);
    TaskProgress progress;
    EXPECT_EQ(readCsvLog(bytes, NaturalColumnOrder, &progress).readings, 5000);
    EXPECT_EQ(progress.total, bytes.size());
    EXPECT_GT(progress.done, bytes.size() * 9 / 10);
    EXPECT_LE(progress.done, bytes.size());
}

TEST(CsvImport, FilesThatCannotBeOpenedOrRead)
{
    QTemporaryDir dir;
    EXPECT_EQ(importCsvFile(dir.filePath("missing.csv"), NaturalColumnOrder).outcome, CsvFileImport::CannotOpen);
    ASSERT_TRUE(writeFileBytes(dir.filePath("log.csv"), exported(twoReadings())));
    const CsvFileImport read = importCsvFile(dir.filePath("log.csv"), NaturalColumnOrder);
    EXPECT_EQ(read.outcome, CsvFileImport::Read);
    EXPECT_TRUE(sameLog(read.content.log, twoReadings()));
    // A folder opens, but gives nothing to read.
    EXPECT_NE(importCsvFile(dir.path(), NaturalColumnOrder).outcome, CsvFileImport::Read);
}

// A file of several read blocks: quoted fields with separators, quotes and line ends, and
// characters of several UTF-8 bytes, wherever the blocks happen to end.
TEST(CsvImport, FilesOfManyBlocksReadWhole)
{
    const LogStore log = logWithQuotedRows(60000, [](int i) { return readingRow(i, i * 0.25, 1.5, 21.25); });
    const QByteArray bytes = exported(log);
    ASSERT_GT(bytes.size(), 2 << 20);
    EXPECT_TRUE(sameLog(readCsvLog(bytes).log, log));
    const QString text = QStringView(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2).toString();
    EXPECT_TRUE(sameLog(readCsvLog(text.toUtf8()).log, log));
}

// Large files are read in two parts at once, split after a line feed near their middle. Wherever the
// split falls (every byte of these files) the log is the one a read in one part gives: inside double
// quotes, between the CR and LF of a line end, among blank lines, before a last line without its line
// end, where a byte-order mark starts a line, in every encoding.
TEST(CsvImport, ASplitAnywhereGivesTheSameLog)
{
    const struct {
        const char *what;
        const char *text;
    } files[] = {
        {"CR LF line ends", "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;0.25;1.75;50\r\n3;0.5;--;50.5\r\n4;0.75;1.5E-7;1.00010e+00\r\n"},
        {"line ends inside quotes",
         "Data Log;\"x\r\ny\";V;\"H\nz\"\r\n1;0;\"a;\r\nb\";--\r\n2;1;\"\"\"q\"\"\r\n\";7\r\n3;2;\"\n\";\r\n4;3;1;2\r\n"},
        {"blank lines and a last line without its end", "Data Log;\"x\";V;Hz\n\n1;0;1.5;--\n\n \n2;1;1.6;7\n\n3;2; 1.7 ;8 "},
        {"blank lines at the end", "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n\r\n \r\n\r\n"},
        {"a last row cut off", "Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;1;1.6;7\r\n3;2;1."},
        {"texts and IDs of every kind",
         "Data Log;\"x\";V;A\r\n7;0;VDC;mV\r\n007;1;mV;VDC\r\nA;2;B;--\r\n4;x;\u00b5V;\u20ac\r\n5;4;1.50;+5\r\n"},
        {"byte-order mark characters at line starts", "Data Log;\"x\";V;Hz\r\n\ufeff1;0;1.5;--\r\n\ufeff2;1;1.6;7\r\n"},
        {"no separators", "ID,Time,V,Hz\r\n1,0,1.5,--\r\n2,1,1.6,7\r\n"},
    };
    const struct {
        const char *what;
        QStringConverter::Encoding encoding;
        bool byteOrderMark;
    } encodings[] = {
        {"UTF-16 little-endian", QStringConverter::Utf16LE, true},
        {"UTF-16 big-endian", QStringConverter::Utf16BE, true},
        {"UTF-8", QStringConverter::Utf8, false},
    };
    for (const auto &file : files)
        for (const auto &encoding : encodings) {
            SCOPED_TRACE(std::string(file.what) + ", " + encoding.what);
            QStringEncoder encode(encoding.encoding,
                                  encoding.byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray bytes = encode(QString::fromUtf8(file.text));
            const CsvImport whole = readCsvLog(bytes);
            for (qint64 at = 0; at <= bytes.size(); ++at) {
                SCOPED_TRACE(at);
                expectSameRead(readCsvLogInParts(bytes, at), whole);
            }
        }
}

// Parts of many read blocks and of several of the log's chunks of rows, joined where the chunks do
// not meet; a split inside a quoted field with line ends leaves the first part to read on alone; the
// progress counts each byte once.
TEST(CsvImport, PartsOfManyBlocksJoinWhole)
{
    const LogStore log = logWithQuotedRows(100000, [](int i) {
        return readingRow(i == 70000 ? 7 : i, i * 0.25, i % 3 ? std::optional(1.5 + (i % 1000) * 0.125) : std::nullopt, 21.25);
    });
    const QByteArray bytes = exported(log);
    ASSERT_GT(bytes.size(), 4 << 20);
    const CsvImport whole = readCsvLogInParts(bytes, bytes.size());
    EXPECT_TRUE(sameLog(whole.log, log));
    const qint64 quoted = bytes.indexOf(QByteArray("a\0;\0", 4), bytes.size() / 3); // a quoted field with a line end
    ASSERT_GT(quoted, 0);
    for (const qint64 at : {qint64(1) << 20, (qint64(1) << 20) + 1, bytes.size() / 2, quoted + 4, bytes.size() - 8}) {
        SCOPED_TRACE(at);
        TaskProgress progress;
        expectSameRead(readCsvLogInParts(bytes, at, NaturalColumnOrder, &progress), whole);
        EXPECT_EQ(progress.done, bytes.size());
        EXPECT_EQ(progress.total, bytes.size());
    }
    // A file this large is read in two parts of its own accord, and exports to the same bytes again.
    TaskProgress progress;
    const CsvImport parted = readCsvLog(bytes, NaturalColumnOrder, &progress);
    expectSameRead(parted, whole);
    EXPECT_EQ(progress.done, bytes.size());
    EXPECT_EQ(exported(parted.log), bytes);
}

TEST(CsvImport, ACancelledReadOfALargeFileGivesNothing)
{
    LogStore log;
    for (int i = 1; i <= 200000; ++i)
        log.appendRow(readingRow(i, i, i, i));
    QTemporaryDir dir;
    ASSERT_TRUE(writeFileBytes(dir.filePath("log.csv"), exported(log)));
    TaskProgress progress;
    progress.cancelled = true;
    EXPECT_EQ(importCsvFile(dir.filePath("log.csv"), NaturalColumnOrder, &progress).outcome, CsvFileImport::Cancelled);
    EXPECT_EQ(importCsvFile(dir.filePath("log.csv"), NaturalColumnOrder).content.readings, 200000);
}

namespace {

QByteArray encodedText(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    return encode(text);
}

// The log the bytes give when the reader takes them in the pieces that end at `cuts`.
CsvImport readInPieces(QByteArrayView bytes, const std::vector<qsizetype> &cuts)
{
    CsvLogReader reader;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        reader.add(bytes.sliced(from, cut - from));
        from = cut;
    }
    reader.add(bytes.sliced(from));
    return reader.finish();
}

} // namespace

namespace {

// The file with a row of 4,100 characters after its first line, so that what follows comes after
// the first 4,096 bytes, which the reader takes in first to tell the encoding.
QByteArray padded(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    QStringEncoder encode(encoding);
    const QByteArray filler = encode(QStringLiteral("0;0;") + QString(4100, u'x') + QStringLiteral(";--\n"));
    const QByteArray lineFeed = encode(QStringLiteral("\n"));
    qsizetype at = bytes.indexOf(lineFeed);
    while (encoding != QStringConverter::Utf8 && at % 2 != 0) // on a code unit's first byte
        at = bytes.indexOf(lineFeed, at + 1);
    return QByteArray(bytes).insert(at + lineFeed.size(), filler);
}

} // namespace

// However a file's bytes are cut into the blocks of the read, it gives the same log. A block that
// ends inside a character's bytes where the next byte does not go on with that character (a
// spreadsheet's ANSI file read as UTF-8: a Windows-1252 "\u00e9", 0xE9, then a line feed, a ";" or
// a digit) loses no byte after it: no two rows merge, no field moves to another column.
TEST(CsvImport, AnyCutIntoBlocksGivesTheSameLog)
{
    const QString utf16Text = QStringLiteral("Data Log;\"x\";V;Hz\r\n1;0;1.5;\U0001F600\r\n2;1;1.6;7\r\n");
    const struct {
        const char *what;
        QByteArray bytes;
        QStringConverter::Encoding encoding;
    } files[] = {
        {"an ANSI byte before a line feed", "Data Log;\"x\";V;Hz\n1;0;1.5;caf\xE9\n2;1;1.6;7\n", QStringConverter::Utf8},
        {"an ANSI byte before a separator", "Data Log;\"x\";V;Hz\n1;0;caf\xE9;7\n2;1;1.6;7\n", QStringConverter::Utf8},
        {"an ANSI byte before a digit",
         "Data Log;\"x\";V;Hz\n1;0;\xE9"
         "15;7\n2;1;1.6;7\n",
         QStringConverter::Utf8},
        {"the start of a four-byte character before a line feed", "Data Log;\"x\";V;Hz\n1;0;1.5;\xF0\x9F\x98\n2;1;1.6;7\n",
         QStringConverter::Utf8},
        {"characters of two, three and four bytes",
         "\xEF\xBB\xBF"
         "Data Log;\"x\";\xC2\xB5V;\xE2\x82\xAC\r\n1;0;1.5;\xF0\x9F\x98\x80\r\n2;1;1.6;7\r\n",
         QStringConverter::Utf8},
        {"UTF-16 little-endian with a character of two code units", encodedText(utf16Text, QStringConverter::Utf16LE),
         QStringConverter::Utf16LE},
        {"UTF-16 big-endian with a character of two code units", encodedText(utf16Text, QStringConverter::Utf16BE),
         QStringConverter::Utf16BE},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.what);
        const QByteArray bytes = padded(file.bytes, file.encoding);
        const CsvImport whole = readInPieces(bytes, {});
        ASSERT_EQ(whole.readings, 3);
        EXPECT_EQ(whole.log.cellText(2, LogStore::IndexColumn), "2");
        EXPECT_EQ(whole.log.cellText(2, LogStore::Data2Column), "7");
        EXPECT_TRUE(sameLog(readCsvLog(bytes).log, whole.log));
        for (qsizetype cut = 4000; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            const CsvImport cutThere = readInPieces(bytes, {cut});
            ASSERT_EQ(cutThere.readings, whole.readings);
            ASSERT_TRUE(sameLog(cutThere.log, whole.log));
        }
        std::vector<qsizetype> everyByte;
        for (qsizetype at = 1; at < bytes.size(); ++at)
            everyByte.push_back(at);
        EXPECT_TRUE(sameLog(readInPieces(bytes, everyByte).log, whole.log));
    }
}

// The read of a file takes its first 4,096 bytes apart from the rest: a character cut there loses
// nothing. A file of 212 rows whose byte 4,095 is an ANSI "\u00e9" before a line feed reads as 212
// rows, as it does in two parts.
TEST(CsvImport, ACharacterCutWhereTheFirstBlockEndsLosesNothing)
{
    QByteArray bytes = "Data Log;\"x\";V;Hz\n1;0;1.5;";
    bytes += QByteArray(4095 - bytes.size(), 'a') + "\xE9\n";
    for (int i = 2; i <= 212; ++i)
        bytes += QByteArray::number(i) + ';' + QByteArray::number(i) + ";1.5;7\n";
    ASSERT_EQ(bytes.at(4095), '\xE9');
    const CsvImport back = readCsvLog(bytes);
    EXPECT_EQ(back.readings, 212);
    EXPECT_EQ(back.log.cellText(1, LogStore::IndexColumn), "2");
    const CsvImport parted = readCsvLogInParts(bytes, 2000);
    EXPECT_EQ(parted.readings, 212);
    EXPECT_TRUE(sameLog(parted.log, back.log));
    QTemporaryDir dir;
    ASSERT_TRUE(writeFileBytes(dir.filePath("ansi.csv"), bytes));
    EXPECT_EQ(importCsvFile(dir.filePath("ansi.csv"), NaturalColumnOrder).content.readings, 212);
}
