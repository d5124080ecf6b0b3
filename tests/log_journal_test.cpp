#include "FileFaults.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "logging/CsvExport.h"
#include "logging/CsvImport.h"
#include "logging/LogJournal.h"
#include "logging/LogRun.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The log file of the rows from `from` on.
QByteArray exportedFrom(const LogStore &log, qsizetype from)
{
    LogStore part;
    part.setUnitHeaders(log.header(LogStore::Data1Column), log.header(LogStore::Data2Column));
    for (qsizetype r = from; r < log.rowCount(); ++r) {
        std::array<LogCell, LogStore::ColumnCount> cells;
        for (int c = 0; c < LogStore::ColumnCount; ++c)
            cells[std::size_t(c)] = LogCell::fromText(log.cellText(r, c));
        part.appendRow(cells);
    }
    return exported(part);
}

class Journal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    qint64 now = 0;
    LogRun run{[this] { return now; }};

    void logReadings(LogJournal &journal, int n)
    {
        for (int i = 0; i < n; ++i) {
            now += 250;
            run.AppendReading(true, 1.5 + i, i % 2, 50);
            EXPECT_EQ(journal.append(run.Log, run.Log.LogCount() - 1, TestIdn), std::nullopt);
        }
    }
};

} // namespace

// Each reading is in the file as soon as it is appended, without the file being closed.
TEST_F(Journal, EveryReadingIsInTheFileAtOnce)
{
    LogJournal journal(dir.filePath("data"));
    ASSERT_TRUE(journal.claimed());
    EXPECT_FALSE(journal.leftBehind());
    EXPECT_FALSE(QFile::exists(journal.path()));
    run.SetLogging(true, "Vdc", "Hz");
    for (int n = 1; n <= 5; ++n) {
        logReadings(journal, 1);
        EXPECT_EQ(fileBytes(journal.path()), exported(run.Log)) << n;
    }
    journal.waitForSync();
    EXPECT_EQ(readCsvLog(fileBytes(journal.path())).readings, 5);
}

TEST_F(Journal, DropDeletesTheFileAndTheNextReadingStartsANewOne)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "Vdc", "");
    logReadings(journal, 3);
    journal.drop();
    EXPECT_FALSE(QFile::exists(journal.path()));
    // Saved up to here: the journal holds the readings after.
    logReadings(journal, 2);
    EXPECT_EQ(fileBytes(journal.path()), exportedFrom(run.Log, 3));
    EXPECT_EQ(readCsvLog(fileBytes(journal.path())).log.cellText(0, LogStore::IndexColumn), "4");
}

TEST_F(Journal, ChangedUnitsRewriteTheHeaderAndKeepTheRows)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "", "");
    logReadings(journal, 3);
    run.SetLogging(false, "", "");
    run.SetLogging(true, "Vdc", "Hz");
    EXPECT_EQ(journal.headersChanged(run.Log, TestIdn), std::nullopt);
    EXPECT_EQ(fileBytes(journal.path()), exported(run.Log));
    logReadings(journal, 2);
    EXPECT_EQ(fileBytes(journal.path()), exported(run.Log));
}

TEST_F(Journal, ARecoveredJournalGoesOn)
{
    QString path;
    {
        LogJournal journal(dir.path());
        run.SetLogging(true, "Vdc", "Hz");
        logReadings(journal, 4);
        path = journal.path();
    } // the program ends without discarding its log
    LogJournal again(dir.path());
    EXPECT_EQ(again.path(), path);
    ASSERT_TRUE(again.leftBehind());
    CsvImport found = readCsvLog(fileBytes(path));
    ASSERT_EQ(found.readings, 4);
    LogRun recovered{[this] { return now; }};
    recovered.Log.replaceAll(std::move(found.log));
    EXPECT_EQ(again.resume(recovered.Log, TestIdn), std::nullopt);
    recovered.SetLogging(true, "Vdc", "Hz");
    recovered.AppendReading(true, 9, true, 9);
    EXPECT_EQ(again.append(recovered.Log, 4, TestIdn), std::nullopt);
    EXPECT_EQ(fileBytes(path), exported(recovered.Log));
    EXPECT_EQ(recovered.Log.cellText(4, LogStore::TimeStampColumn), "1"); // continues from the last time stamp
}

TEST_F(Journal, InstancesRunningTogetherKeepAJournalEach)
{
    LogJournal first(dir.path());
    LogJournal second(dir.path());
    ASSERT_TRUE(first.claimed());
    ASSERT_TRUE(second.claimed());
    EXPECT_NE(first.path(), second.path());
    run.SetLogging(true, "Vdc", "");
    logReadings(first, 2);
    // A third instance sees neither journal as left behind: both are held.
    LogJournal third(dir.path());
    EXPECT_NE(third.path(), first.path());
    EXPECT_FALSE(third.leftBehind());
}

TEST_F(Journal, AWriteFailureIsReportedOnceAndLoggingGoesOn)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "Vdc", "");
    ASSERT_TRUE(QDir().mkpath(journal.path())); // something in the way
    now += 250;
    run.AppendReading(true, 1, true, 1);
    const std::optional<QString> error = journal.append(run.Log, 0, TestIdn);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QDir::toNativeSeparators(journal.path()) + ": ")) << error->toStdString();
    now += 250;
    run.AppendReading(true, 2, true, 2);
    EXPECT_EQ(journal.append(run.Log, 1, TestIdn), std::nullopt); // reported once
    EXPECT_EQ(run.Log.LogCount(), 2);
}

TEST_F(Journal, AFullDiskIsReported)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "Vdc", "");
    std::optional<QString> error;
    {
        const FileSizeLimit full(600);
        for (int i = 0; i < 40 && !error; ++i) {
            now += 250;
            run.AppendReading(true, i, true, i);
            error = journal.append(run.Log, run.Log.LogCount() - 1, TestIdn);
        }
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains("too large")) << error->toStdString();
}

TEST_F(Journal, AFolderThatCannotBeMadeMeansNoJournal)
{
    ASSERT_TRUE(writeFileBytes(dir.filePath("file"), "x"));
    LogJournal journal(dir.filePath("file/journal"));
    EXPECT_FALSE(journal.claimed());
    run.SetLogging(true, "Vdc", "");
    now += 250;
    run.AppendReading(true, 1, true, 1);
    EXPECT_EQ(journal.append(run.Log, 0, TestIdn), std::nullopt);
    journal.drop();
}
