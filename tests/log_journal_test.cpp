/*
 * Tests the crash journal: LogJournal writes each reading appended to a LogRun's log straight into
 * a CSV file in its folder, and recoverJournal, recoverJournalFile and JournalReader read such a
 * file back, keeping whole readings only. The Journal fixture drives a LogRun whose clock is the
 * member `now`, and checks the file byte for byte against exported(), the full export of the same
 * log. The helpers build partial logs by copying cell text, to predict what a cut or restarted
 * file must hold. Write failures come from FileSizeLimit or a folder standing at the journal's
 * path, and a failure must be told once, then "protected again" once a write succeeds.
 */
#include "FileFaults.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "logging/BackgroundTask.h"
#include "logging/CsvExport.h"
#include "logging/CsvImport.h"
#include "logging/JournalRecovery.h"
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
    // The part takes the full log's unit headers, so its header line is the one the journal wrote.
    LogStore part;
    part.setUnitHeaders(log.header(LogStore::Data1Column), log.header(LogStore::Data2Column));
    for (qsizetype r = from; r < log.rowCount(); ++r) {
        // Each cell is rebuilt from its shown text with LogCell::fromText, so the copied row
        // exports as the same text the full log gave it.
        std::array<LogCell, LogStore::ColumnCount> cells;
        for (int c = 0; c < LogStore::ColumnCount; ++c)
            cells[std::size_t(c)] = LogCell::fromText(log.cellText(r, c));
        part.appendRow(cells);
    }
    // The expected file after a drop: a header line of its own, then only the later rows, keeping
    // their original index numbers.
    return exported(part);
}

// The log's first n rows, with its unit headers.
LogStore firstRows(const LogStore &log, qsizetype n)
{
    LogStore part;
    part.setUnitHeaders(log.header(LogStore::Data1Column), log.header(LogStore::Data2Column));
    // Rows 0 to n-1; n must not exceed the log's row count, as nothing here checks it.
    for (qsizetype r = 0; r < n; ++r) {
        std::array<LogCell, LogStore::ColumnCount> cells;
        for (int c = 0; c < LogStore::ColumnCount; ++c)
            cells[std::size_t(c)] = LogCell::fromText(log.cellText(r, c));
        part.appendRow(cells);
    }
    return part;
}

// How many of the log's rows lie whole within the first bytes of its file.
qsizetype rowsWholeWithin(const LogStore &log, qint64 bytes)
{
    // Counts down from all rows until the first n rows export within the byte budget. Example:
    // with room for three rows plus 7 bytes, four rows do not fit and three do, so 3 comes back; 0
    // if even the header line is too long.
    qsizetype n = log.rowCount();
    while (n > 0 && exported(firstRows(log, n)).size() > bytes)
        --n;
    return n;
}

QString native(const QString &path)
{
    // Journal errors show the path with native separators, so expected messages must convert it
    // too.
    return QDir::toNativeSeparators(path);
}

class Journal : public ::testing::Test {
protected:
    // Each test gets a fresh folder, so no journal from another test is seen as left behind.
    QTemporaryDir dir;
    // Milliseconds: every reading adds 250, so three readings bring the elapsed time to 0.75 s.
    qint64 now = 0;
    LogRun run{[this] { return now; }};

    // Appends n readings and journals each one as it comes, by the index of the last row; no
    // message is expected, since nothing is failing.
    void logReadings(LogJournal &journal, int n)
    {
        for (int i = 0; i < n; ++i) {
            now += 250;
            run.AppendReading(true, 1.5 + i, i % 2, 50);
            // std::nullopt means the journal had nothing to tell.
            EXPECT_EQ(journal.append(run.Log, run.Log.LogCount() - 1, TestIdn), std::nullopt);
        }
    }
};

} // namespace

// Each reading is in the file as soon as it is appended, without the file being closed.
TEST_F(Journal, EveryReadingIsInTheFileAtOnce)
{
    // The "data" folder does not exist yet; the journal makes it at the first reading.
    LogJournal journal(dir.filePath("data"));
    ASSERT_TRUE(journal.claimed());
    EXPECT_FALSE(journal.leftBehind());
    EXPECT_FALSE(QFile::exists(journal.path()));
    run.SetLogging(true, "Vdc", "Hz");
    for (int n = 1; n <= 5; ++n) {
        logReadings(journal, 1);
        EXPECT_EQ(fileBytes(journal.path()), exported(run.Log)) << n;
    }
    // Byte checks run after each reading; after waitForSync the file must also parse as a CSV log
    // of all five readings.
    journal.waitForSync();
    EXPECT_EQ(readCsvLog(fileBytes(journal.path())).readings, 5);
}

TEST_F(Journal, DropDeletesTheFileAndTheNextReadingStartsANewOne)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "Vdc", "");
    logReadings(journal, 3);
    // After a drop the log counts as saved up to row 3, so the next append opens a new file.
    journal.drop();
    EXPECT_FALSE(QFile::exists(journal.path()));
    // Saved up to here: the journal holds the readings after.
    logReadings(journal, 2);
    EXPECT_EQ(fileBytes(journal.path()), exportedFrom(run.Log, 3));
    // The new file's first row keeps index 4, not 1.
    EXPECT_EQ(readCsvLog(fileBytes(journal.path())).log.cellText(0, LogStore::IndexColumn), "4");
}

TEST_F(Journal, ChangedUnitsRewriteTheHeaderAndKeepTheRows)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "", "");
    logReadings(journal, 3);
    // Turning logging off and on with other units changes the log's headers while its three rows
    // stay.
    run.SetLogging(false, "", "");
    run.SetLogging(true, "Vdc", "Hz");
    // The header line is rewritten in place and the rows already in the file are kept below it.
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
    // A new journal on the same folder picks up the same path and sees it as left behind, since no
    // instance holds it now.
    LogJournal again(dir.path());
    EXPECT_EQ(again.path(), path);
    ASSERT_TRUE(again.leftBehind());
    JournalRecovery found = recoverJournal(fileBytes(path));
    ASSERT_EQ(found.log.rowCount(), 4);
    // Nothing was torn, so every byte of the file counts as whole.
    EXPECT_EQ(found.wholeBytes, fileBytes(path).size());
    LogRun recovered{[this] { return now; }};
    recovered.Log.replaceAll(std::move(found.log));
    // Resuming with wholeBytes makes the next append go on at the end of the last whole line.
    EXPECT_EQ(again.resume(recovered.Log, TestIdn, found.wholeBytes), std::nullopt);
    recovered.SetLogging(true, "Vdc", "Hz");
    recovered.AppendReading(true, 9, true, 9);
    // Row 4 is the fifth reading, so the file grows to exactly the export of all five rows.
    EXPECT_EQ(again.append(recovered.Log, 4, TestIdn), std::nullopt);
    EXPECT_EQ(fileBytes(path), exported(recovered.Log));
    EXPECT_EQ(recovered.Log.cellText(4, LogStore::TimeStampColumn), "1"); // continues from the last time stamp
}

TEST_F(Journal, InstancesRunningTogetherKeepAJournalEach)
{
    LogJournal first(dir.path());
    LogJournal second(dir.path());
    // Both instances in one folder get a journal, each on its own path.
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
    // A folder at the journal's path makes opening the file fail.
    ASSERT_TRUE(QDir().mkpath(journal.path())); // something in the way
    now += 250;
    run.AppendReading(true, 1, true, 1);
    const std::optional<QString> error = journal.append(run.Log, 0, TestIdn);
    ASSERT_TRUE(error);
    // The message is the fixed text, the native path, then the system's error text.
    EXPECT_TRUE(error->startsWith("Unsaved log not protected: " + native(journal.path()) + ": ")) << error->toStdString();
    now += 250;
    run.AppendReading(true, 2, true, 2);
    EXPECT_EQ(journal.append(run.Log, 1, TestIdn), std::nullopt); // reported once
    EXPECT_EQ(run.Log.LogCount(), 2);
    // Out of the way again: the next reading brings the journal up to the log.
    ASSERT_TRUE(QDir().rmdir(journal.path()));
    now += 250;
    run.AppendReading(true, 3, true, 3);
    // This append writes all three rows, not just the last, and tells the recovery once.
    EXPECT_EQ(journal.append(run.Log, 2, TestIdn), "Unsaved log protected again: " + native(journal.path()));
    EXPECT_EQ(fileBytes(journal.path()), exported(run.Log));
}

// The disk fills while a reading is written: the row is cut short in the file, the failure is
// told once, later readings try again, and once there is room the journal is whole again.
TEST_F(Journal, AWriteCutShortIsToldOnceAndCaughtUpWhenSpaceReturns)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "Vdc", "Hz");
    logReadings(journal, 3);
    // Room for part of a character of the next row.
    const qint64 room = fileBytes(journal.path()).size() + 7;
    // Each of the four appends' messages, kept in order to check that only the first tells
    // anything.
    std::vector<std::optional<QString>> told;
    {
        // While `full` lives, the file may not grow past `room`; a write beyond it fails with
        // "File too large".
        const FileSizeLimit full{rlim_t(room)};
        for (int i = 0; i < 4; ++i) {
            now += 250;
            run.AppendReading(true, 2.5 + i, true, 60);
            told.push_back(journal.append(run.Log, run.Log.LogCount() - 1, TestIdn));
        }
    }
    EXPECT_EQ(told[0], "Unsaved log not protected: " + native(journal.path()) + ": File too large");
    for (std::size_t i = 1; i < told.size(); ++i)
        EXPECT_EQ(told[i], std::nullopt) << i;
    const QByteArray left = fileBytes(journal.path());
    // The cut row's first bytes stay in the file, up to the limit.
    EXPECT_EQ(left.size(), room);
    const qsizetype whole = rowsWholeWithin(run.Log, room);
    // Three rows lie whole within the limit; the fourth is the one cut short.
    ASSERT_EQ(whole, 3);
    // A crash now gives back the whole rows, their time stamp to go on from.
    const JournalRecovery found = recoverJournal(left);
    EXPECT_TRUE(sameLog(found.log, firstRows(run.Log, whole)));
    // Three readings of 250 ms each: the recovered log goes on from 0.75 s.
    EXPECT_EQ(found.log.LastElapsed, 0.75);
    EXPECT_EQ(found.log.ElapsedOffset, 0.75);
    EXPECT_EQ(found.wholeBytes, exported(firstRows(run.Log, whole)).size());

    now += 250;
    run.AppendReading(true, 7, false, 0);
    // With the limit gone the journal catches up: the file becomes the export of all eight rows,
    // the three cut-short readings included.
    EXPECT_EQ(journal.append(run.Log, run.Log.LogCount() - 1, TestIdn), "Unsaved log protected again: " + native(journal.path()));
    EXPECT_EQ(fileBytes(journal.path()), exported(run.Log));
    logReadings(journal, 1); // and quiet again
    EXPECT_EQ(fileBytes(journal.path()), exported(run.Log));
}

TEST_F(Journal, NewUnitsWhileTheDiskIsFullAreWrittenWhenSpaceReturns)
{
    LogJournal journal(dir.path());
    run.SetLogging(true, "", "");
    logReadings(journal, 3);
    run.SetLogging(false, "", "");
    {
        // A limit of exactly the present size leaves room for no further byte, so rewriting the
        // header fails.
        const FileSizeLimit full(rlim_t(fileBytes(journal.path()).size()));
        run.SetLogging(true, "Vdc", "Hz");
        const std::optional<QString> told = journal.headersChanged(run.Log, TestIdn);
        ASSERT_TRUE(told);
        EXPECT_TRUE(told->startsWith("Unsaved log not protected: " + native(journal.path()) + ": ")) << told->toStdString();
        now += 250;
        run.AppendReading(true, 4, true, 4);
        // Still failing, but already told, so this append stays quiet.
        EXPECT_EQ(journal.append(run.Log, 3, TestIdn), std::nullopt);
    }
    // Meanwhile the file kept what it held, whole.
    EXPECT_EQ(recoverJournal(fileBytes(journal.path())).log.rowCount(), 3);
    now += 250;
    run.AppendReading(true, 5, true, 5);
    // The first write that succeeds brings both the new header and all five rows into the file.
    EXPECT_EQ(journal.append(run.Log, 4, TestIdn), "Unsaved log protected again: " + native(journal.path()));
    EXPECT_EQ(fileBytes(journal.path()), exported(run.Log));
}

// The journal's folder is deleted while the program runs: the next reading writes the journal
// anew, all of it.
TEST_F(Journal, AJournalDeletedWhileInUseIsWrittenAnew)
{
    const QString folder = dir.filePath("data");
    LogJournal journal(folder);
    run.SetLogging(true, "Vdc", "");
    logReadings(journal, 3);
    // Deleting the folder takes the journal file with it while the journal object lives on.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    logReadings(journal, 1);
    EXPECT_EQ(fileBytes(journal.path()), exported(run.Log));
}

struct TornTail {
    // The case name, used by PrintTo and CaseNamedBy in place of the raw bytes.
    const char *what;
    QByteArray bytes; // after the last whole row
    bool wholeLine;   // the bytes end in a whole line, which stays
};

// Lets the test framework print a case by its name.
void PrintTo(const TornTail &c, std::ostream *os)
{
    *os << c.what;
}

// The Journal fixture, with a torn tail as its parameter.
class JournalResume : public Journal, public ::testing::WithParamInterface<TornTail> {};

// The journal a crash left goes on from its last whole line: no reading is glued to a torn one.
TEST_P(JournalResume, GoesOnFromTheLastWholeLine)
{
    QString path;
    {
        LogJournal journal(dir.path());
        run.SetLogging(true, "Vdc", "Hz");
        logReadings(journal, 4);
        path = journal.path();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The tail goes after the four whole rows, as a crash while writing the fifth might leave it.
    ASSERT_EQ(file.write(GetParam().bytes), GetParam().bytes.size());
    file.close();

    LogJournal again(dir.path());
    ASSERT_TRUE(again.leftBehind());
    JournalRecovery found = recoverJournal(fileBytes(path));
    // Whatever the tail, recovery gives back exactly the four readings written.
    ASSERT_EQ(found.log.rowCount(), 4);
    EXPECT_TRUE(sameLog(found.log, run.Log));
    LogRun recovered{[this] { return now; }};
    recovered.Log.replaceAll(std::move(found.log));
    EXPECT_EQ(again.resume(recovered.Log, TestIdn, found.wholeBytes), std::nullopt);
    recovered.SetLogging(true, "Vdc", "Hz");
    for (int i = 0; i < 2; ++i) {
        now += 250;
        // Two readings after the resume; the first and second differ in their boolean argument.
        recovered.AppendReading(true, 9, i == 0, 9);
        EXPECT_EQ(again.append(recovered.Log, recovered.Log.LogCount() - 1, TestIdn), std::nullopt);
    }
    const JournalRecovery after = recoverJournal(fileBytes(path));
    EXPECT_TRUE(sameLog(after.log, recovered.Log));
    EXPECT_EQ(after.log.rowCount(), 6);
    // A whole line that is no reading is kept ahead of the new rows, so only then can the bytes
    // differ from the export; torn bytes are cut off and must not stay.
    if (!GetParam().wholeLine) {
        EXPECT_EQ(fileBytes(path), exported(recovered.Log));
    }
}

// sliced(2) drops the byte-order mark, since the tail is written mid-file; chopped(1) leaves half
// of a two-byte character.
INSTANTIATE_TEST_SUITE_P(Cases, JournalResume,
                         ::testing::Values(TornTail{"nothing torn", {}, false},
                                           TornTail{"a row cut in a cell", utf16File("5;1.2").sliced(2), false},
                                           TornTail{"a row cut before its line feed", utf16File("5;1.25;1.5;--\r").sliced(2), false},
                                           TornTail{"a row cut inside a character", utf16File("5;1.25").sliced(2).chopped(1), false},
                                           TornTail{"a whole line that is no reading", utf16File("5;;;\r\n").sliced(2), true}),
                         CaseNamedBy<&TornTail::what>());

TEST_F(Journal, AFolderThatCannotBeMadeMeansNoJournal)
{
    // A plain file named "file" stands where the journal's folder would have to be made.
    ASSERT_TRUE(writeFileBytes(dir.filePath("file"), "x"));
    LogJournal journal(dir.filePath("file/journal"));
    EXPECT_FALSE(journal.claimed());
    run.SetLogging(true, "Vdc", "");
    now += 250;
    run.AppendReading(true, 1, true, 1);
    // With no journal claimed, an append tells nothing and the reading stays in the log.
    EXPECT_EQ(journal.append(run.Log, 0, TestIdn), std::nullopt);
    journal.drop();
}

namespace {

// The header line: the "Data Log" marker, the quoted identification, then both unit headers, ended
// by CR LF.
const QString JournalHeader = QStringLiteral("Data Log;\"ORVELTRON, K472\";Vdc;Hz\r\n");
// Each row holds index, elapsed seconds, first value and second value; "--" marks no second value.
const QString FirstRow = QStringLiteral("1;0.25;1.5;--\r\n");
const QString SecondRow = QStringLiteral("2;0.5;1.53;50\r\n");

// The journal's bytes: the byte-order mark and the text, then a torn end.
QByteArray journalBytes(const QString &text, const QByteArray &torn = {})
{
    return utf16File(text) + torn;
}

// One recovery case: the expected reading count, last elapsed time and number of bytes that count
// as whole.
struct RecoveryCase {
    const char *what;
    QByteArray bytes;
    qsizetype readings;
    double lastElapsed;
    qint64 wholeBytes;
};

void PrintTo(const RecoveryCase &c, std::ostream *os)
{
    *os << c.what;
}

class JournalRead : public ::testing::TestWithParam<RecoveryCase> {};

// Byte-order mark, header line and two whole rows; several cases keep exactly this prefix.
const QByteArray twoRows = journalBytes(JournalHeader + FirstRow + SecondRow);
// Size of the byte-order mark and header line alone.
const qint64 headerBytes = journalBytes(JournalHeader).size();

} // namespace

// What is read back: whole readings only; the time stamps go on from the last of them.
TEST_P(JournalRead, OnlyWholeReadingsComeBack)
{
    const RecoveryCase &c = GetParam();
    const JournalRecovery found = recoverJournal(c.bytes);
    EXPECT_EQ(found.log.rowCount(), c.readings);
    EXPECT_EQ(found.log.LastElapsed, c.lastElapsed);
    EXPECT_EQ(found.log.ElapsedOffset, c.lastElapsed);
    EXPECT_EQ(found.wholeBytes, c.wholeBytes);
    // A recovered log counts as unsaved and starts from no run count.
    EXPECT_FALSE(found.log.LogSaved);
    EXPECT_EQ(found.log.RunStartCount, 0);
    // The identification comes back only when the header line was read whole.
    EXPECT_EQ(found.identification, c.wholeBytes > 0 ? "ORVELTRON, K472" : "");
    if (c.readings >= 2) {
        EXPECT_EQ(found.log.header(LogStore::Data1Column), "Vdc");
        EXPECT_EQ(found.log.header(LogStore::Data2Column), "Hz");
        const QStringList first{"1", "0.25", "1.5", "--"}, second{"2", "0.5", "1.53", "50"};
        for (int col = 0; col < LogStore::ColumnCount; ++col) {
            EXPECT_EQ(found.log.cellText(0, col), first[col]);
            EXPECT_EQ(found.log.cellText(1, col), second[col]);
        }
        // The value reads back as a number, not only as text.
        EXPECT_EQ(found.log.cellNumber(1, LogStore::Data1Column), 1.53);
    }
}

// A torn end is dropped and counts for no bytes. A whole line that is no reading, such as a row of
// five cells or one ended by a bare line feed, is passed over but counts in wholeBytes. A missing
// byte-order mark or a wrong header line gives nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, JournalRead,
    ::testing::Values(
        RecoveryCase{"whole rows", twoRows, 2, 0.5, twoRows.size()},
        RecoveryCase{"a row cut in a cell", journalBytes(JournalHeader + FirstRow + SecondRow + "17;4.2"), 2, 0.5, twoRows.size()},
        RecoveryCase{"a row cut before its line feed", journalBytes(JournalHeader + FirstRow + SecondRow + "3;0.75;1.5;--\r"), 2, 0.5,
                     twoRows.size()},
        RecoveryCase{"a row cut inside a character", twoRows + utf16File("3;0").sliced(2) + "7", 2, 0.5, twoRows.size()},
        RecoveryCase{"a number cut short", journalBytes(JournalHeader + FirstRow + "2;0.5;1.5"), 1, 0.25,
                     journalBytes(JournalHeader + FirstRow).size()},
        RecoveryCase{"a torn row with a reading glued on", journalBytes(JournalHeader + FirstRow + "2;0.53;0.75;1.5;--\r\n" + SecondRow), 2,
                     0.5, journalBytes(JournalHeader + FirstRow + "2;0.53;0.75;1.5;--\r\n" + SecondRow).size()},
        RecoveryCase{"a torn row without its cells", journalBytes(JournalHeader + FirstRow + "17;;;\r\n"), 1, 0.25,
                     journalBytes(JournalHeader + FirstRow + "17;;;\r\n").size()},
        RecoveryCase{"a line feed without its carriage return", journalBytes(JournalHeader + FirstRow + "2;0.5;1.53;50\n"), 1, 0.25,
                     journalBytes(JournalHeader + FirstRow + "2;0.5;1.53;50\n").size()},
        RecoveryCase{"a header line only", journalBytes(JournalHeader), 0, 0, headerBytes},
        RecoveryCase{"a header line cut short", journalBytes("Data Log;\"ORVELTRON, K4"), 0, 0, 0}, RecoveryCase{"nothing", {}, 0, 0, 0},
        RecoveryCase{"no byte-order mark", twoRows.sliced(2), 0, 0, 0},
        RecoveryCase{"a header line of another kind", journalBytes("Data;\"ORVELTRON, K472\";Vdc;Hz\r\n" + FirstRow), 0, 0, 0},
        RecoveryCase{"an identification without quotes", journalBytes("Data Log;ORVELTRON;Vdc;Hz\r\n" + FirstRow), 0, 0, 0},
        RecoveryCase{"a header line of three fields", journalBytes("Data Log;\"ORVELTRON\";Vdc\r\n" + FirstRow), 0, 0, 0}),
    CaseNamedBy<&RecoveryCase::what>());

// Each line here is whole but holds cells the journal never writes: it is no reading, and the
// readings around it are.
TEST(JournalRows, CellsTheJournalDoesNotWriteAreNoReading)
{
    // Each line breaks a rule of the journal's own writing: the cell count, the index form, or the
    // exact text of a number or a missing value; the empty line is among them.
    const QString lines[] = {
        "17;;;",           "17;4.2",         "1;0.25;1.5",        "1;0.25;1.5;--;", "1;0.25;1.5;--;5",   "x;0.25;1.5;--",
        "1.5;0.25;1.5;--", "0;0.25;1.5;--",  "-1;0.25;1.5;--",    "1;--;1.5;--",    "1;0.25;-;--",       "1;0.25;1.50;--",
        "01;0.25;1.5;--",  "1;0.250;1.5;--", "1; 0.25;1.5;--",    "1;0.25;1,5;--",  "1;0.25;\"1.5\";--", "1;0.25;inf;--",
        "1;0.25;nan;--",   "1;0.25;1e-7;--", "1;0.25;1.5;\u00b5", "1;0.25;+1.5;--", "1;0.25;1.5;-- ",    "",
    };
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        // The odd line sits between two good rows, so the test also shows that reading goes on
        // past it.
        const QByteArray bytes = journalBytes(JournalHeader + FirstRow + line + "\r\n" + SecondRow);
        const JournalRecovery found = recoverJournal(bytes);
        EXPECT_EQ(found.log.rowCount(), 2);
        // The odd line is whole, so it counts in wholeBytes even though it is no reading.
        EXPECT_EQ(found.wholeBytes, bytes.size());
    }
}

// What the program writes reads back as written: numbers in every form it writes them, and
// headers quoted because they hold the field separator, double quotes or a line end.
TEST(JournalRows, EveryFormTheJournalWritesReadsBack)
{
    LogStore log;
    // Headers holding the separator, double quotes and a line end must be quoted to read back.
    log.setUnitHeaders("V;\"AC\"", "Hz\r\nx");
    log.appendRow(readingRow(1, 0, 0, std::nullopt));
    // Values span tiny, negative and huge magnitudes, with std::nullopt for a missing value.
    log.appendRow(readingRow(2, 0.01, -1.5e-7, 1e20));
    log.appendRow(readingRow(3, 123456.78, 1.23456789012345, -0.00001));
    log.appendRow(readingRow(4, -3.5, std::nullopt, 9.87654321e-300));
    log.appendRow(readingRow(1e15, 1e16, 1.23456789012345e19, 5));
    // The identification also holds the separator, double quotes and a line feed.
    const JournalRecovery found = recoverJournal(exported(log, NaturalColumnOrder, "id; \"quoted\"\nline"));
    EXPECT_TRUE(sameLog(found.log, log));
    EXPECT_EQ(found.identification, "id; \"quoted\"\nline");
    // LastElapsed is the last row's elapsed time, however large.
    EXPECT_EQ(found.log.LastElapsed, 1e16);
}

// A journal read from its file, in blocks, tells its progress.
TEST(JournalRows, AFileIsReadInBlocksWithItsProgress)
{
    LogStore log;
    log.setUnitHeaders("Vdc", "");
    // 60000 rows make the file larger than one read block.
    for (int i = 1; i <= 60000; ++i)
        log.appendRow(readingRow(i, i * 0.25, 1.5 + i, std::nullopt));
    QTemporaryDir dir;
    const QString path = dir.filePath("unsaved-log-1.csv");
    // A torn row at the end, without a byte-order mark, since it follows the rest of the file.
    const QByteArray bytes = exported(log) + utf16File("60001;1").sliced(2);
    ASSERT_GT(bytes.size(), 2 << 20); // more than one block
    ASSERT_TRUE(writeFileBytes(path, bytes));
    TaskProgress progress;
    const JournalRecovery found = recoverJournalFile(path, &progress);
    EXPECT_TRUE(sameLog(found.log, log));
    EXPECT_EQ(found.wholeBytes, exported(log).size());
    // Progress counts every byte read, the torn tail included, and ends at the file's size.
    EXPECT_EQ(progress.total, bytes.size());
    EXPECT_EQ(progress.done, bytes.size());
    // A file that does not exist gives an empty log.
    EXPECT_EQ(recoverJournalFile(dir.filePath("none.csv")).log.rowCount(), 0);
}

// However the bytes arrive, in pieces of any size, the same readings come back.
TEST(JournalRows, PiecesOfAnySizeReadTheSame)
{
    // A quoted identification holding a separator, a line feed and doubled quotes, a quoted unit
    // header holding CR LF, a five-cell line and a torn tail: every boundary a piece could split.
    const QByteArray bytes = journalBytes("Data Log;\"id;\n\"\"x\"\"\";\"V;\r\n\";Hz\r\n" + FirstRow + "2;0.53;0.75;1.5;--\r\n" + SecondRow
                                          + "3;0.7");
    const JournalRecovery atOnce = recoverJournal(bytes);
    ASSERT_EQ(atOnce.log.rowCount(), 2);
    EXPECT_EQ(atOnce.log.header(LogStore::Data1Column), "V;\r\n");
    // Pieces of one to three bytes split two-byte characters, CR LF pairs and quoted fields across
    // add calls; 64 takes several lines at once.
    for (const qsizetype piece : {1, 2, 3, 5, 64}) {
        SCOPED_TRACE(piece);
        JournalReader reader;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            reader.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        // finish gives the readings read so far; the torn "3;0.7" is not among them.
        const JournalRecovery found = reader.finish();
        EXPECT_TRUE(sameLog(found.log, atOnce.log));
        EXPECT_EQ(found.wholeBytes, atOnce.wholeBytes);
    }
}
