// The log book without a window: under QCoreApplication, as the logger without a window uses it.
#include "LogFiles.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "logging/JournalRecovery.h"
#include "logging/CsvImport.h"
#include "logging/LogBook.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LogBookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    qint64 now = 0; // the run stopwatch, milliseconds
    LogBook book{[this] { return now; }};
    QSignalSpy replaced{&book, &LogBook::logReplaced};
    QSignalSpy appended{&book, &LogBook::rowsAppended};
    QSignalSpy statuses{&book, &LogBook::status};
    DisplaySlots readings;

    bool idle()
    {
        return QTest::qWaitFor([&] { return !book.busy(); }, 20000);
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last().at(0).toString(); }

    // One display tick that brings a main reading of value (and a 2nd reading when given).
    LoggingTickResult tick(double value, std::optional<double> second = std::nullopt)
    {
        readings.readingValid[SlotMain] = true;
        readings.readingValue[SlotMain] = value;
        readings.readingValid[SlotSub] = second.has_value();
        readings.readingValue[SlotSub] = second.value_or(0);
        return book.loggingTick({true, true, &readings, 1000, QString()});
    }

    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

// A log of many readings, one a second.
LogStore manyReadings(int rows)
{
    LogStore log;
    log.setUnitHeaders("Vdc", "Hz");
    for (int i = 1; i <= rows; ++i)
        log.appendRow(readingRow(i, i, i * 0.5, i % 2 ? std::optional<double>(50) : std::nullopt));
    return log;
}

} // namespace

TEST_F(LogBookTest, ReadingsEnterByTheLoggingStepWithTheirPoints)
{
    book.startRun("Vdc", "Hz");
    EXPECT_TRUE(book.running());
    EXPECT_EQ(book.graphTitles(), (GraphTitles{"Main Reading Vdc", "2nd Reading Hz"}));
    for (int i = 0; i < 3; ++i) {
        now = i * 1000;
        EXPECT_TRUE(tick(1.5 + i, i == 1 ? std::optional<double>(50) : std::nullopt).appended);
    }
    now = 2999;
    EXPECT_FALSE(tick(9).appended); // not due yet
    book.stopRun();
    EXPECT_EQ(book.count(), 3);
    EXPECT_EQ(appended.count(), 3);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(book.points().main.size(), 3);
    EXPECT_EQ(book.points().second.size(), 1);
    EXPECT_EQ(book.points().main.at(2), (LogPoint{2, 3.5}));
    EXPECT_EQ(lastStatus(), "Logged 3 readings over 02s");
    EXPECT_FALSE(book.saved());
    EXPECT_EQ(book.store().ElapsedOffset, 2);
}

// Each way a log is replaced takes the prepared log in one step: one new generation, one
// announcement the graph rebuilds on.
TEST_F(LogBookTest, AnImportReplacesTheLogInOneStep)
{
    const LogStore original = manyReadings(1000);
    ASSERT_TRUE(writeFileBytes(file("in.csv"), exported(original)));
    const quint64 generation = book.store().generation();
    QSignalSpy loaded(&book, &LogBook::logLoaded);
    ASSERT_TRUE(book.importCsv(file("in.csv"), NaturalColumnOrder));
    EXPECT_TRUE(book.busy());
    EXPECT_EQ(book.work(), LogBook::Work::Import);
    ASSERT_TRUE(idle());
    EXPECT_EQ(book.store().generation(), generation + 1);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(sameLog(book.store(), original));
    EXPECT_EQ(book.points().main.size(), 1000);
    EXPECT_EQ(book.points().second.size(), 500);
    EXPECT_TRUE(book.saved());
    EXPECT_EQ(book.graphTitles(), (GraphTitles{"Main Reading Vdc", "2nd Reading Hz"}));
    EXPECT_EQ(lastStatus(), "Imported 1000 readings");
}

TEST_F(LogBookTest, ARecoveredJournalReplacesTheLogInOneStep)
{
    const QString folder = file("journal");
    ASSERT_TRUE(QDir().mkpath(folder));
    const LogStore left = manyReadings(20);
    ASSERT_TRUE(writeFileBytes(QDir(folder).filePath("unsaved-log-1.csv"), exported(left)));
    QSignalSpy offered(&book, &LogBook::recoveryOffered);
    const quint64 generation = book.store().generation();
    book.keepJournal(folder);
    ASSERT_TRUE(offered.wait(20000));
    EXPECT_EQ(offered.first().at(0).value<qsizetype>(), 20);
    EXPECT_TRUE(book.busy()); // nothing replaces the log while the question is open
    EXPECT_FALSE(book.exportCsv(file("out.csv"), NaturalColumnOrder));
    EXPECT_EQ(replaced.count(), 0);
    book.recover();
    EXPECT_FALSE(book.busy());
    EXPECT_EQ(book.store().generation(), generation + 1);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_TRUE(sameLog(book.store(), left));
    EXPECT_FALSE(book.saved());
    EXPECT_EQ(book.points().main.size(), 20);
    EXPECT_EQ(lastStatus(), "Recovered 20 readings from the log journal");
}

// Journals left behind in any slots are each offered in turn: one put off for later does not hide
// one behind it, and deleting one offers the next.
TEST_F(LogBookTest, EveryJournalLeftBehindIsOfferedWhateverItsSlot)
{
    const QString folder = file("journal");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString second = QDir(folder).filePath("unsaved-log-2.csv");
    const QString third = QDir(folder).filePath("unsaved-log-3.csv");
    ASSERT_TRUE(writeFileBytes(second, exported(manyReadings(4))));
    ASSERT_TRUE(writeFileBytes(third, exported(manyReadings(6))));
    QSignalSpy offered(&book, &LogBook::recoveryOffered);
    book.keepJournal(folder);
    ASSERT_TRUE(offered.wait(20000));
    EXPECT_EQ(offered.takeFirst().at(0).value<qsizetype>(), 4);
    book.discardRecovery();
    ASSERT_TRUE(offered.wait(20000));
    EXPECT_EQ(offered.takeFirst().at(0).value<qsizetype>(), 6);
    EXPECT_FALSE(QFileInfo::exists(second));
    book.discardRecovery();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(third));
    EXPECT_FALSE(book.journalPath().isEmpty()); // this run keeps a journal of its own
}

// Reading a journal stopped before the question: the journal stays, and the status line says so.
TEST_F(LogBookTest, AJournalReadStoppedEarlyIsKeptForTheNextStart)
{
    const QString folder = file("journal");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString left = QDir(folder).filePath("unsaved-log-1.csv");
    ASSERT_TRUE(writeFileBytes(left, exported(manyReadings(50))));
    QSignalSpy offered(&book, &LogBook::recoveryOffered);
    book.keepJournal(folder);
    book.cancel();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(left));
    EXPECT_EQ(lastStatus(), "Unsaved log not read - it is offered again at the next start");
}

TEST_F(LogBookTest, ADownloadReplacesTheLogInOneStepWhenItsReplyIsIn)
{
    holdLog(book, manyReadings(5), true);
    replaced.clear();
    const std::optional<ReplySink> sink = book.startDownload();
    ASSERT_TRUE(sink);
    EXPECT_EQ(book.count(), 0); // emptied at the start, before the meter answers
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_TRUE(sink->feed("1 1.00010e+00 VDC,2 1.00020e+00"));
    EXPECT_TRUE(sink->feed(" VDC,"));
    EXPECT_EQ(sink->records(), 2);
    const quint64 generation = book.store().generation();
    book.finishDownload(2, false);
    EXPECT_FALSE(book.busy());
    EXPECT_EQ(book.store().generation(), generation + 1);
    EXPECT_EQ(replaced.count(), 2);
    EXPECT_EQ(book.count(), 2);
    EXPECT_EQ(book.store().cellText(1, LogStore::Data1Column), "1.00020e+00");
    EXPECT_EQ(book.store().cellNumber(1, LogStore::Data1Column), 1.0002);
    // No time stamps: the values are plotted against the record number; the units are no points.
    EXPECT_EQ(book.points().key, PointKey::RecordNumber);
    ASSERT_EQ(book.points().main.size(), 2);
    EXPECT_EQ(book.points().main.at(0), (LogPoint{1, 1.0001}));
    EXPECT_EQ(book.points().main.at(1), (LogPoint{2, 1.0002}));
    EXPECT_TRUE(book.points().second.isEmpty());
    EXPECT_EQ(book.points().main.summary().count, 2);
    EXPECT_TRUE(book.saved()); // as before the download
    EXPECT_EQ(book.graphTitles(), (GraphTitles{"Values", "2nd Reading", "Record number"}));
    EXPECT_EQ(lastStatus(), "Downloaded 2 results from the hardware");

    // A clear, or a run on the downloaded log, goes back to time.
    book.startRun("Values", "Units");
    EXPECT_EQ(book.points().key, PointKey::ElapsedTime);
    EXPECT_TRUE(book.points().main.isEmpty());
    EXPECT_EQ(book.graphTitles().bottom, "Elapsed time /s");
}

// A record whose value is not a number (a status word of the meter) is kept in the table and
// leaves a gap in the record numbers of the points.
TEST_F(LogBookTest, ADownloadedRecordThatIsNoNumberIsNoPoint)
{
    const std::optional<ReplySink> sink = book.startDownload();
    ASSERT_TRUE(sink);
    sink->feed("1 2.5 VDC,2 OVLOAD VDC,3 -1.5 VDC,");
    book.finishDownload(3, false);
    EXPECT_EQ(book.count(), 3);
    ASSERT_EQ(book.points().main.size(), 2);
    EXPECT_EQ(book.points().main.at(1), (LogPoint{3, -1.5}));
}

// Each run is kept with its wall-clock start, its length and its readings; the graph's line breaks
// between runs. A replaced or cleared log has no runs.
TEST_F(LogBookTest, RunsAreKeptAndBreakTheLine)
{
    const QDateTime before = QDateTime::currentDateTime();
    qint64 start = 0;
    for (int run = 0; run < 2; ++run) {
        start = now;
        book.startRun("Vdc", "Hz");
        for (int i = 0; i < 3; ++i) {
            now = start + i * 1000;
            tick(1.5 + i, run == 1 ? std::optional<double>(50) : std::nullopt);
        }
        now = start + 2500;
        if (run == 0)
            book.stopRun();
    }
    const QDateTime after = QDateTime::currentDateTime();
    // The second run is still going: its length so far.
    now = start + 4200;
    std::vector<RunRecord> runs = book.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].lengthMs, 2500);
    EXPECT_EQ(runs[0].readings, 3);
    EXPECT_EQ(runs[0].firstTimeStamp, 0);
    EXPECT_EQ(runs[1].lengthMs, 4200);
    EXPECT_EQ(runs[1].readings, 3);
    EXPECT_EQ(runs[1].firstTimeStamp, 2);
    for (const RunRecord &run : runs) {
        EXPECT_GE(run.start, before);
        EXPECT_LE(run.start, after);
    }
    book.endRun(); // the connection ended
    now = 9000;
    EXPECT_EQ(book.runs()[1].lengthMs, 4200);

    // The main series breaks where the second run begins; the 2nd series had no point before it.
    EXPECT_EQ(book.points().main.segmentStarts(), std::vector<qsizetype>{3});
    EXPECT_TRUE(book.points().second.segmentStarts().empty());
    // The CSV holds the rows as ever: time stamps continue from one run to the next.
    EXPECT_EQ(book.store().cellText(3, LogStore::TimeStampColumn), "2");

    book.clear();
    EXPECT_TRUE(book.runs().empty());
    EXPECT_TRUE(book.points().main.segmentStarts().empty());
}

// While the meter reads other units than the run logs, each reading is logged as "--" and the
// status line says so at every reading; the progress comes back when the units match again.
TEST_F(LogBookTest, ReadingsInOtherUnitsAreLoggedAsDashesAndSaidSo)
{
    book.startRun("Adc", "Hz");
    struct Step {
        const char *mainUnits;
        const char *subUnits;
        bool mainLogged;
        bool subLogged;
        const char *status;
    };
    const Step steps[] = {
        {"Adc", "Hz", true, true, "Logged 1 readings over 00s"},
        {"Vdc", "Hz", false, true, "Meter now reads Vdc; this run logs Adc - main readings are logged as --"},
        {"Vdc", "Hz", false, true, "Meter now reads Vdc; this run logs Adc - main readings are logged as --"},
        {"Adc", "Ohm", true, false, "2nd display now reads Ohm; this run logs Hz - 2nd readings are logged as --"},
        {"Vac", "Ohm", false, false, "Meter now reads Vac and Ohm; this run logs Adc and Hz - readings are logged as --"},
        {"Adc", "", true, true, "Logged 6 readings over 05s"}, // a reply without units checks nothing
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step &step = steps[i];
        now = qint64(i) * 1000;
        readings.replyUnits[SlotMain] = step.mainUnits;
        readings.replyUnits[SlotSub] = step.subUnits;
        // The lock let the reading through (the meter's knob released it): it is still not logged.
        ASSERT_TRUE(tick(2.5, 50).appended) << i;
        const qsizetype row = book.count() - 1;
        EXPECT_EQ(book.store().cellText(row, LogStore::Data1Column), step.mainLogged ? "2.5" : "--") << i;
        EXPECT_EQ(book.store().cellText(row, LogStore::Data2Column), step.subLogged ? "50" : "--") << i;
        EXPECT_EQ(lastStatus(), step.status) << i;
    }
    EXPECT_EQ(book.points().main.size(), 3);
}

// Another message shown meanwhile hides the units message only until the next reading.
TEST_F(LogBookTest, TheUnitsMessageComesBackAfterAnotherMessage)
{
    book.startRun("Adc", "");
    readings.replyUnits[SlotMain] = "Vdc";
    tick(1);
    const QString message = lastStatus();
    ASSERT_TRUE(message.startsWith("Meter now reads Vdc"));
    now = 1000;
    readings.readingValid[SlotMain] = true;
    readings.readingValue[SlotMain] = 1;
    book.loggingTick({true, true, &readings, 1000, QStringLiteral("Read or sync error. Reading is not numeric.")});
    EXPECT_EQ(lastStatus(), message);
    // The units match again: the progress takes the message's place.
    now = 2000;
    readings.replyUnits[SlotMain] = "Adc";
    book.loggingTick({true, true, &readings, 1000, message});
    EXPECT_EQ(lastStatus(), "Logged 3 readings over 02s");
}

TEST_F(LogBookTest, ACutDownloadSaysItStoppedAndDropsTheRecordCutInTwo)
{
    const std::optional<ReplySink> sink = book.startDownload();
    ASSERT_TRUE(sink);
    sink->feed("1 2 V,2 3 V,3 4");
    book.finishDownload(7, true);
    EXPECT_EQ(book.count(), 2);
    EXPECT_EQ(lastStatus(), "Download stopped at the 64 MiB reply limit - downloaded 2 of 7 records");
}

TEST_F(LogBookTest, ACancelledDownloadTakesNoMoreOfTheReply)
{
    const std::optional<ReplySink> sink = book.startDownload();
    ASSERT_TRUE(sink);
    EXPECT_TRUE(sink->feed("1 2 V,"));
    book.cancel();
    EXPECT_FALSE(book.busy());
    EXPECT_EQ(lastStatus(), "Download cancelled");
    EXPECT_FALSE(sink->feed("2 3 V,"));
    book.finishDownload(2, false); // an answer that still comes changes nothing
    EXPECT_EQ(book.count(), 0);
    EXPECT_EQ(lastStatus(), "Download cancelled");
}

TEST_F(LogBookTest, ACancelledExportLeavesTheFileAndItsBackup)
{
    holdLog(book, manyReadings(1'000'000));
    ASSERT_TRUE(writeFileBytes(file("log.csv"), "the previous export"));
    ASSERT_TRUE(writeFileBytes(file("log.BAK"), "the one before"));
    ASSERT_TRUE(book.exportCsv(file("log.csv"), NaturalColumnOrder));
    book.cancel();
    ASSERT_TRUE(idle());
    EXPECT_EQ(fileBytes(file("log.csv")), "the previous export");
    EXPECT_EQ(fileBytes(file("log.BAK")), "the one before");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"log.BAK", "log.csv"}));
    EXPECT_FALSE(book.saved());
    EXPECT_EQ(lastStatus(), "Export cancelled - " + QDir::toNativeSeparators(file("log.csv")) + " and its backup are as they were");
}

TEST_F(LogBookTest, ACancelledImportLeavesTheLog)
{
    holdLog(book, twoReadings(), true);
    replaced.clear();
    ASSERT_TRUE(writeFileBytes(file("big.csv"), exported(manyReadings(300'000))));
    ASSERT_TRUE(book.importCsv(file("big.csv"), NaturalColumnOrder));
    book.cancel();
    ASSERT_TRUE(idle());
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_TRUE(sameLog(book.store(), twoReadings()));
    EXPECT_EQ(lastStatus(), "Import cancelled - the log is as it was");
}

// A failed import says why: the fixed text, then the system's reason.
TEST_F(LogBookTest, AFailedImportGivesTheSystemsReason)
{
    ASSERT_TRUE(book.importCsv(file("missing.csv"), NaturalColumnOrder));
    ASSERT_TRUE(idle());
    EXPECT_EQ(lastStatus(), "Problems getting hold of: " + QDir::toNativeSeparators(file("missing.csv")) + ": No such file or directory");
    // A file that opens but cannot be read: the process's own memory, unmapped at its start.
    ASSERT_TRUE(book.importCsv("/proc/self/mem", NaturalColumnOrder));
    ASSERT_TRUE(idle());
    EXPECT_EQ(lastStatus(), "Failed to read file. Input/output error");
}

TEST_F(LogBookTest, NothingReplacesTheLogDuringARun)
{
    book.startRun("Vdc", "");
    EXPECT_FALSE(book.importCsv(file("in.csv"), NaturalColumnOrder));
    EXPECT_FALSE(book.startDownload());
    book.clear();
    EXPECT_EQ(replaced.count(), 0);
    now += 500;
    tick(1.5);
    EXPECT_FALSE(book.exportCsv(file("out.csv"), NaturalColumnOrder));
    book.endRun(); // the connection ended
    EXPECT_FALSE(book.running());
    EXPECT_EQ(book.store().ElapsedOffset, 0.5);
}

// A log written to a file as it grows lets the rows written go: the count, the IDs and the time
// stamps go on, no points are gathered, and the log cannot be exported (its rows are in the file).
// A clear brings the whole log back.
TEST_F(LogBookTest, RowsKeptElsewhereLeaveTheBook)
{
    book.startRun("Vdc", "");
    for (int i = 0; i < 4; ++i) {
        now = i * 1000;
        ASSERT_TRUE(tick(1.5 + i).appended);
        book.releaseRowsBefore(book.count());
    }
    EXPECT_EQ(book.count(), 4);
    EXPECT_EQ(book.store().firstHeldRow(), 4);
    EXPECT_TRUE(book.points().main.isEmpty());
    EXPECT_EQ(appended.count(), 4);
    EXPECT_EQ(lastStatus(), "Logged 4 readings over 03s");
    book.stopRun();
    EXPECT_EQ(book.store().ElapsedOffset, 3);
    EXPECT_FALSE(book.exportCsv(file("out.csv"), NaturalColumnOrder));
    EXPECT_FALSE(QFile::exists(file("out.csv")));

    book.clear();
    book.startRun("Vdc", "");
    now = 10000;
    ASSERT_TRUE(tick(7).appended);
    EXPECT_EQ(book.points().main.size(), 1);
    book.stopRun();
    EXPECT_TRUE(book.exportCsv(file("out.csv"), NaturalColumnOrder));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFile::exists(file("out.csv")));
}

namespace {

// A file given to the import, and what the status line says of it.
struct ImportOutcome {
    const char *what;
    const char *text; // nullptr: no such file
    const char *status;
    qsizetype readings; // 0: the log stays as it was
};

void PrintTo(const ImportOutcome &c, std::ostream *os)
{
    *os << c.what;
}

class LogBookImports : public LogBookTest, public ::testing::WithParamInterface<ImportOutcome> {};

} // namespace

// An import that finds no readings changes nothing: the unsaved log, its points and its crash
// journal stay exactly as they were until a new log is in hand. One that finds readings tells
// when the file's last line, without its line end, was cut short and not read.
TEST_P(LogBookImports, ChangeTheLogOnlyWithReadingsInHand)
{
    const ImportOutcome &c = GetParam();
    book.keepJournal(file("journal"));
    book.startRun("Vdc", "Hz");
    for (int i = 0; i < 3; ++i) {
        now = i * 1000;
        ASSERT_TRUE(tick(1.5 + i, 50).appended);
    }
    book.stopRun();
    const QString journal = book.journalPath();
    const QByteArray journalBytes = fileBytes(journal);
    ASSERT_EQ(recoverJournal(journalBytes).log.rowCount(), 3);
    replaced.clear();
    QSignalSpy loaded(&book, &LogBook::logLoaded);

    const QString path = file("in.csv");
    if (c.text) {
        ASSERT_TRUE(writeFileBytes(path, utf16File(QString::fromUtf8(c.text))));
    }
    ASSERT_TRUE(book.importCsv(path, NaturalColumnOrder));
    ASSERT_TRUE(idle());
    EXPECT_EQ(lastStatus(), QString::fromUtf8(c.status).replace("PATH", QDir::toNativeSeparators(path)));
    if (c.readings > 0) {
        EXPECT_EQ(book.count(), c.readings);
        EXPECT_EQ(replaced.count(), 1);
        EXPECT_EQ(loaded.count(), 1);
        EXPECT_TRUE(book.saved());
        EXPECT_FALSE(QFile::exists(journal));
        return;
    }
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(book.count(), 3);
    EXPECT_FALSE(book.saved());
    EXPECT_EQ(book.store().header(LogStore::Data1Column), "Vdc");
    EXPECT_EQ(book.points().main.size(), 3);
    EXPECT_EQ(book.points().second.size(), 3);
    EXPECT_EQ(book.store().ElapsedOffset, 2);
    EXPECT_EQ(book.journalPath(), journal);
    EXPECT_EQ(fileBytes(journal), journalBytes);
    // The journal goes on with the next reading.
    book.startRun("Vdc", "Hz");
    now += 1000;
    ASSERT_TRUE(tick(9, 50).appended);
    book.stopRun();
    EXPECT_EQ(recoverJournal(fileBytes(journal)).log.rowCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogBookImports,
    ::testing::Values(
        ImportOutcome{"comma-separated file", "ID,Time,V,Hz\r\n1,0,1.5,--\r\n2,1,1.6,7\r\n",
                      "Failed to find any readings in this file.. - no line after the first holds fields separated by \";\"", 0},
        ImportOutcome{"header line only", "Data Log;\"x\";V;Hz\r\n", "Failed to find any readings in this file..", 0},
        ImportOutcome{"empty file", "", "Failed to find any readings in this file..", 0},
        ImportOutcome{"one line without a line end", "Data Log;\"x\";V;Hz",
                      "Failed to find any readings in this file.. - the first line has no line end", 0},
        ImportOutcome{"a header line and a cut reading", "Data Log;\"x\";V;Hz\r\n1;0;1.5;5",
                      "Failed to find any readings in this file.. - the last line is incomplete and was not read", 0},
        ImportOutcome{"missing file", nullptr, "Problems getting hold of: PATH: No such file or directory", 0},
        ImportOutcome{"a reading and a cut one", "Data Log;\"x\";V;Hz\r\n1;0;1.2345;50.01\r\n2;1;1.2347;5",
                      "Imported 1 readings - the last line is incomplete and was not read", 1},
        ImportOutcome{"whole readings", "Data Log;\"x\";V;Hz\r\n1;0;1.2345;50.01\r\n2;1;1.2347;50\r\n", "Imported 2 readings", 2}),
    CaseNamedBy<&ImportOutcome::what>());

// IDs in one log never repeat and never go back: the next reading after a log recovered from its
// journal or read from a file continues from its largest ID, not from its count of rows.
TEST_F(LogBookTest, TheNextReadingContinuesFromTheLargestId)
{
    const auto logOfIds = [](std::initializer_list<double> ids) {
        LogStore log;
        log.setUnitHeaders("Vdc", "");
        double t = 0;
        for (const double id : ids)
            log.appendRow(readingRow(id, t += 0.5, 1.5, std::nullopt));
        return log;
    };
    const auto idsFrom = [](double first, int count) {
        LogStore log;
        log.setUnitHeaders("Vdc", "");
        for (int i = 0; i < count; ++i)
            log.appendRow(readingRow(first + i, i * 0.5, 1.5, std::nullopt));
        return log;
    };
    const struct {
        const char *what;
        LogStore log;
        bool recovered; // from a journal, else from a file
        const char *nextId;
    } cases[] = {
        {"a journal of IDs 101 to 120", idsFrom(101, 20), true, "121"},
        {"a file of IDs 101 to 120", idsFrom(101, 20), false, "121"},
        {"a file of IDs 1 to 20", idsFrom(1, 20), false, "21"},
        {"a file of IDs out of order", logOfIds({7, 3, 5}), false, "8"},
        {"a file of IDs below its row count", logOfIds({1, 1, 1}), false, "4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogBook other{[this] { return now; }};
        const QString folder = file(c.what);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.recovered) {
            ASSERT_TRUE(writeFileBytes(QDir(folder).filePath("unsaved-log-1.csv"), exported(c.log)));
            QSignalSpy offered(&other, &LogBook::recoveryOffered);
            other.keepJournal(folder);
            ASSERT_TRUE(offered.wait(20000));
            other.recover();
        } else {
            ASSERT_TRUE(writeFileBytes(QDir(folder).filePath("in.csv"), exported(c.log)));
            ASSERT_TRUE(other.importCsv(QDir(folder).filePath("in.csv"), NaturalColumnOrder));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !other.busy(); }, 20000));
        }
        const qsizetype rows = other.count();
        ASSERT_EQ(rows, c.log.rowCount());
        other.startRun("Vdc", "");
        readings.readingValid[SlotMain] = true;
        readings.readingValue[SlotMain] = 2.5;
        ASSERT_TRUE(other.loggingTick({true, true, &readings, 1000, QString()}).appended);
        other.stopRun();
        EXPECT_EQ(other.store().cellText(rows, LogStore::IndexColumn), c.nextId);
        if (c.recovered) {
            // The journal goes on with it.
            EXPECT_EQ(recoverJournal(fileBytes(other.journalPath())).log.cellText(rows, LogStore::IndexColumn), c.nextId);
        }
    }
}

// A log recovered from its journal keeps the identification the journal's header holds: its export
// carries it even when no meter was reached since (a later start, after "Decide later"), and the
// journal that goes on with it too. A run added to it takes the connected meter's, as every run does.
TEST_F(LogBookTest, ARecoveredLogKeepsItsJournalsIdentification)
{
    const QString folder = file("journal");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString journal = QDir(folder).filePath("unsaved-log-1.csv");
    const QString leftIdn = QStringLiteral("ORVELTRON, K472, 4711, 1.02");
    const LogStore left = manyReadings(5);
    ASSERT_TRUE(writeFileBytes(journal, exported(left, NaturalColumnOrder, leftIdn)));
    book.setIdentification(QString()); // no meter reached at this start
    QSignalSpy offered(&book, &LogBook::recoveryOffered);
    book.keepJournal(folder);
    ASSERT_TRUE(offered.wait(20000));
    book.recover();
    ASSERT_TRUE(book.exportCsv(file("out.csv"), NaturalColumnOrder));
    ASSERT_TRUE(idle());
    EXPECT_EQ(fileBytes(file("out.csv")), exported(left, NaturalColumnOrder, leftIdn));

    // A run added to it logs from the meter now connected: its readings go to a journal, and the
    // log to its export, with that meter's identification.
    book.setIdentification(TestIdn);
    book.startRun("Vdc", "Hz");
    now += 1000;
    ASSERT_TRUE(tick(3).appended);
    book.stopRun();
    const QByteArray header = utf16File("Data Log;\"" + TestIdn + "\";Vdc;Hz\r\n");
    EXPECT_TRUE(fileBytes(book.journalPath()).startsWith(header));
    ASSERT_TRUE(book.exportCsv(file("out2.csv"), NaturalColumnOrder));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(fileBytes(file("out2.csv")).startsWith(header));
}
