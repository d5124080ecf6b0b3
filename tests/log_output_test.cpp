// Where k472-log's readings go: the log file as it grows (valid at every step, the export's bytes
// at the end), the UTF-8 CSV and JSON-lines streams, and the status line on standard error.
#include "FileFaults.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "cli/CsvFileOutput.h"
#include "cli/StreamOutput.h"
#include "cli/TerminalStatus.h"
#include "logging/CsvImport.h"
#include "logging/LogBook.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A log with the cells a run and a meter's log can hold: numbers, "--", and texts that need quotes.
LogStore awkwardLog()
{
    LogStore log;
    log.setUnitHeaders("Vdc", "H;z");
    log.appendRow(readingRow(1, 0, 1.2345, 50.01));
    log.appendRow(readingRow(2, 0.5, std::nullopt, 1.5e-7));
    log.appendRow({LogCell::text("A\"1"), LogCell::dashes(), LogCell::text("x;y"), LogCell::text("DEG C")});
    return log;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

} // namespace

TEST(CsvFileOutput, ValidAsItGrowsAndTheExportsBytesAtTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    const LogStore whole = awkwardLog();
    LogStore growing;
    growing.setUnitHeaders(whole.header(LogStore::Data1Column), whole.header(LogStore::Data2Column));

    CsvFileOutput output(path);
    ASSERT_TRUE(output.begin(growing, TestIdn));
    EXPECT_EQ(fileBytes(path), exported(growing)); // the header line, on the disk at once
    for (qsizetype row = 0; row < whole.rowCount(); ++row) {
        std::array<LogCell, LogStore::ColumnCount> cells;
        for (int c = 0; c < LogStore::ColumnCount; ++c)
            cells[std::size_t(c)] = whole.cellNumber(row, c) ? LogCell::number(*whole.cellNumber(row, c))
                                                             : LogCell::text(whole.cellText(row, c));
        growing.appendRow(cells);
        ASSERT_TRUE(output.append(growing, 0));
        // Every row is in the file as soon as it is appended, and the file reads back whole.
        EXPECT_EQ(fileBytes(path), exported(growing)) << row;
        EXPECT_TRUE(sameLog(readCsvLog(fileBytes(path)).log, growing)) << row;
    }
    EXPECT_TRUE(output.append(growing, 0)); // nothing new: nothing written
    ASSERT_TRUE(output.finish());
    EXPECT_EQ(fileBytes(path), exported(whole));
}

// k472-log's run and the window's run of the same readings: the one writes each row as it comes
// and lets it go, the other keeps its log and exports it; the two files are the same bytes.
TEST(CsvFileOutput, ARunWrittenAsItGrowsIsTheWindowsExportOfTheSameRun)
{
    QTemporaryDir dir;
    qint64 now = 0;
    LogBook logger([&now] { return now; });
    LogBook window([&now] { return now; });
    for (LogBook *book : {&logger, &window}) {
        book->setIdentification(TestIdn);
        book->startRun("Vdc", "HZ");
    }
    const QString path = dir.filePath("run.csv");
    CsvFileOutput output(path);
    ASSERT_TRUE(output.begin(logger.store(), TestIdn));

    // Readings valid and not, a second display that comes and goes, a lost link's gap.
    DisplaySlots readings;
    for (int i = 0; i < 40; ++i) {
        now = i < 20 ? i * 500 : 30000 + i * 500;
        if (i == 20) {
            logger.linkRegained();
            window.linkRegained();
        }
        readings.readingValid[SlotMain] = i % 7 != 3;
        readings.readingValue[SlotMain] = -1.25e-5 * i + 3.3;
        readings.readingValid[SlotSub] = i % 3 == 0;
        readings.readingValue[SlotSub] = 49.98 + i;
        const LoggingTickInput input{true, true, &readings, 500, {}};
        ASSERT_EQ(logger.loggingTick(input).appended, window.loggingTick(input).appended);
        ASSERT_TRUE(output.append(logger.store(), 0));
        logger.releaseRowsBefore(logger.count());
        EXPECT_EQ(readCsvLog(fileBytes(path)).log.rowCount(), logger.count());
    }
    EXPECT_EQ(logger.count(), 40);
    EXPECT_LT(logger.store().allocatedBytes(), 2 * LogStore().allocatedBytes() + 65536 * 4 * 8);
    logger.stopRun();
    window.stopRun();
    ASSERT_TRUE(output.append(logger.store(), 0));
    ASSERT_TRUE(output.finish());

    const QString exportPath = dir.filePath("export.csv");
    ASSERT_TRUE(window.exportCsv(exportPath, NaturalColumnOrder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy(); }, 20000));
    EXPECT_EQ(fileBytes(path), fileBytes(exportPath));
    EXPECT_EQ(readCsvLog(fileBytes(path)).log.cellText(20, LogStore::TimeStampColumn), "40"); // the gap shows
}

TEST(CsvFileOutput, AFileAlreadyThereBecomesTheBackup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    ASSERT_TRUE(writeFileBytes(path, "first"));
    ASSERT_TRUE(writeFileBytes(dir.filePath("run.BAK"), "older"));
    const LogStore log = twoReadings();
    CsvFileOutput output(path);
    ASSERT_TRUE(output.begin(log, TestIdn));
    ASSERT_TRUE(output.append(log, 0));
    ASSERT_TRUE(output.finish());
    EXPECT_EQ(fileBytes(dir.filePath("run.BAK")), "first");
    EXPECT_EQ(fileBytes(path), exported(log));
}

TEST(CsvFileOutput, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    QTemporaryDir dir;
    CsvFileOutput folder(dir.path());
    EXPECT_FALSE(folder.begin(twoReadings(), TestIdn));
    EXPECT_EQ(folder.error(), "Cannot write " + dir.path() + ": it is a folder");

    CsvFileOutput missing(dir.filePath("no/such/folder/run.csv"));
    EXPECT_FALSE(missing.begin(twoReadings(), TestIdn));
    EXPECT_TRUE(missing.error().startsWith("Cannot write " + dir.filePath("no/such/folder/run.csv") + ": "))
        << missing.error().toStdString();
    EXPECT_FALSE(missing.append(twoReadings(), 0));

    // A full disk: the row that does not fit is reported.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CsvFileOutput full(QStringLiteral("/dev/full"));
    EXPECT_FALSE(full.begin(twoReadings(), TestIdn));
    EXPECT_TRUE(full.error().startsWith("Cannot write /dev/full: ")) << full.error().toStdString();
}

TEST(StreamOutput, CsvLinesInUtf8AndJsonObjectsLineByLine)
{
    const LogStore log = awkwardLog();
    EXPECT_EQ(csvStreamHeader(log, TestIdn), "Data Log;\"ORVELTRON, K472, 0, 1.01\";Vdc;\"H;z\"\n");
    EXPECT_EQ(csvStreamLine(log, 0), "1;0;1.2345;50.01\n");
    EXPECT_EQ(csvStreamLine(log, 1), "2;0.5;--;1.5E-7\n");
    EXPECT_EQ(csvStreamLine(log, 2), "\"A\"\"1\";--;\"x;y\";DEG C\n");

    EXPECT_EQ(jsonLine(log, 0, 1797516187125),
              "{\"id\":1,\"time\":0,\"utc\":\"2026-12-17T14:03:07.125Z\",\"main\":1.2345,\"main_units\":\"Vdc\",\"main_valid\":true,"
              "\"second\":50.01,\"second_units\":\"H;z\",\"second_valid\":true}\n");
    for (qsizetype row = 0; row < log.rowCount(); ++row) {
        const QByteArray line = jsonLine(log, row, 0);
        ASSERT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1);
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QJsonObject reading = json.object();
        EXPECT_EQ(reading.value("main_valid").toBool(), log.cellNumber(row, LogStore::Data1Column).has_value());
        EXPECT_EQ(reading.value("main").isNull(), !log.cellNumber(row, LogStore::Data1Column));
        EXPECT_EQ(reading.value("second_units").toString(), "H;z");
    }
    const QJsonObject second = QJsonDocument::fromJson(jsonLine(log, 1, 0)).object();
    EXPECT_EQ(second.value("second").toDouble(), 1.5e-7);
    const QJsonObject texts = QJsonDocument::fromJson(jsonLine(log, 2, 0)).object();
    EXPECT_EQ(texts.value("id").toString(), "A\"1");
    EXPECT_TRUE(texts.value("time").isNull());
    EXPECT_FALSE(texts.value("main_valid").toBool());
}

TEST(StreamOutput, WritesEachRowAsItComesAndReportsAClosedReader)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    LogStore log;
    log.setUnitHeaders("Vdc", "");
    StreamOutput csv(ends[1], StreamOutput::Format::Csv);
    ASSERT_TRUE(csv.begin(log, TestIdn));
    log.appendRow(readingRow(1, 0, 1.5, std::nullopt));
    ASSERT_TRUE(csv.append(log, 0));
    ::close(ends[1]);
    EXPECT_EQ(readAll(ends[0]), "Data Log;\"ORVELTRON, K472, 0, 1.01\";Vdc;\n1;0;1.5;--\n");
    ::close(ends[0]);

    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]); // the reader has gone
    std::signal(SIGPIPE, SIG_IGN);
    StreamOutput json(ends[1], StreamOutput::Format::JsonLines);
    EXPECT_TRUE(json.begin(log, TestIdn)); // no header line in JSON lines
    EXPECT_FALSE(json.append(log, 0));
    EXPECT_EQ(json.error(), "Cannot write to standard output: Broken pipe");
    EXPECT_FALSE(json.finish());
    ::close(ends[1]);
}

TEST(TerminalStatus, RunFiguresAsTheWindowReportsThem)
{
    EXPECT_EQ(runStatusText({0, 0, 0, 0}), "Logged 0 readings over 00s");
    EXPECT_EQ(runStatusText({1, 800, 0, 0}), "Logged 1 readings over 00s"); // one reading has no rate yet
    EXPECT_EQ(runStatusText({1235, 1234500, 0, 1234000}), "Logged 1235 readings over 20m 34s, 1/s");
    // Readings at 0, 0.5, ... 2 s: the rate holds still until the next one.
    EXPECT_EQ(runStatusText({5, 2000, 0, 2000}), "Logged 5 readings over 02s, 2/s");
    EXPECT_EQ(runStatusText({5, 2450, 0, 2000}), "Logged 5 readings over 02s, 2/s");
    EXPECT_EQ(runStatusText({25, 3000, 0, 3000}), "Logged 25 readings over 03s, 8/s");
    EXPECT_EQ(runStatusText({86400, 90061000, 3, 90060000}), "Logged 86400 readings over 1d 01hr 01m 01s, 0.96/s - 3 readings behind!");
}

TEST(TerminalStatus, OneLineOnATerminalLinesWhenVerboseNothingOtherwise)
{
    const auto written = [](bool terminal, bool verbose, const std::function<void(TerminalStatus &)> &use) {
        std::FILE *file = std::tmpfile();
        TerminalStatus status(file, terminal, verbose);
        use(status);
        status.finish();
        std::rewind(file);
        QByteArray bytes;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, qsizetype(n));
        std::fclose(file);
        return bytes;
    };
    const auto twoStatusesAndAMessage = [](TerminalStatus &s) {
        s.show("first");
        s.show("first"); // unchanged: nothing written
        QThread::msleep(120);
        s.show("second\nline");
        s.message("done");
    };
    EXPECT_EQ(written(true, false, twoStatusesAndAMessage), "\rfirst\x1b[K\rsecond line\x1b[K\r\x1b[Kk472-log: done\n");
    EXPECT_EQ(written(false, false, twoStatusesAndAMessage), "k472-log: done\n");
    EXPECT_EQ(written(false, true, twoStatusesAndAMessage), "first\nsecond line\nk472-log: done\n");
    // The run's progress at most once a second; the last one is written at the end, a status at once.
    EXPECT_EQ(written(false, true,
                      [](TerminalStatus &s) {
                          s.progress("one");
                          s.progress("two");
                          s.progress("three");
                      }),
              "one\nthree\n");
    EXPECT_EQ(written(false, true,
                      [](TerminalStatus &s) {
                          s.progress("one");
                          s.progress("two");
                          s.show("link lost");
                      }),
              "one\nlink lost\n");
    EXPECT_EQ(written(true, false, [](TerminalStatus &s) { s.show("one"); }), "\rone\x1b[K\n");
    // A message that is the status just written as a line is not written again.
    const auto statusThenTheSameMessage = [](TerminalStatus &s) {
        s.show("Log file is empty");
        s.message("Log file is empty");
    };
    EXPECT_EQ(written(false, true, statusThenTheSameMessage), "Log file is empty\n");
    EXPECT_EQ(written(false, false, statusThenTheSameMessage), "k472-log: Log file is empty\n");
    EXPECT_EQ(written(true, false, statusThenTheSameMessage), "\rLog file is empty\x1b[K\r\x1b[Kk472-log: Log file is empty\n");
}
