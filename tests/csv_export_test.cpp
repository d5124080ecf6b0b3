/*
 * Tests the CSV export of a log: the exact UTF-16 bytes it writes for various logs and column
 * orders, the quoting of texts that would break the layout and their read-back through the
 * importer, the rules for the file name and backup path, and how failures are reported.
 * RefusingDevice accepts writes until a byte budget runs out, so writeCsv can be checked to return
 * false with the device's own error string. The CsvExportFile fixture moves the current folder to
 * an empty temporary folder, so the tests can show that the backup lands beside the exported file;
 * it restores the folder afterwards. The disk-full and read-only cases check the reason text, that
 * the earlier file stays as it was, and that no backup appears.
 */
#include "FileFaults.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "logging/BackgroundTask.h"
#include "logging/CsvExport.h"
#include "logging/CsvImport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// A device that takes this many bytes and refuses the rest.
class RefusingDevice : public QIODevice {
public:
    // Opening write-only is what lets QIODevice::write reach writeData; on a device that is not
    // open, write fails before it gets there.
    explicit RefusingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // A write is refused whole rather than cut short, and room shrinks across writes, so room
        // 100 lets through writes totalling at most 100 bytes.
        if (size > room_) {
            // RefusedWriteIsReported compares this exact text, so writeCsv must leave the device's
            // error string as the device set it.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        room_ -= size;
        return size;
    }

private:
    qint64 room_;
};

} // namespace

TEST(CsvExport, TwoReadingsByteForByte)
{
    // The second reading has no frequency, so its cell is written as "--"; fields are separated by
    // ";" and every line ends in CR LF.
    EXPECT_EQ(exported(twoReadings()), utf16File("Data Log;\"ORVELTRON, K472, 0, 1.01\";V;Hz\r\n1;0;1.2345;50.01\r\n2;1;1.2347;--\r\n"));
}

struct ExportCase {
    const char *what;
    // The cases pass captureless lambdas, which convert to this function pointer.
    LogStore (*log)();
    ColumnOrder order;
    const char *text; // the file's text after the byte-order mark
};

void PrintTo(const ExportCase &c, std::ostream *os)
{
    *os << c.what;
}

class CsvExportCases : public ::testing::TestWithParam<ExportCase> {};

TEST_P(CsvExportCases, Bytes)
{
    const ExportCase &c = GetParam();
    EXPECT_EQ(exported(c.log(), c.order), utf16File(QString::fromUtf8(c.text)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvExportCases,
    ::testing::Values(
        ExportCase{"second reading never valid",
                   [] {
                       LogStore log;
                       // An empty second unit leaves the header ending in ";" right before CR LF.
                       log.setUnitHeaders("Vdc", "");
                       log.appendRow(readingRow(1, 0, 1.5, std::nullopt));
                       // Small numbers are written with a capital E and no padded exponent: -2e-7
                       // becomes "-2E-7".
                       log.appendRow(readingRow(2, 0.25, -2e-7, std::nullopt));
                       return log;
                   },
                   NaturalColumnOrder, "Data Log;\"ORVELTRON, K472, 0, 1.01\";Vdc;\r\n1;0;1.5;--\r\n2;0.25;-2E-7;--\r\n"},
        ExportCase{"empty unit headers",
                   [] {
                       LogStore log;
                       log.appendRow(readingRow(1, 12.34, 3, 4));
                       return log;
                   },
                   NaturalColumnOrder, "Data Log;\"ORVELTRON, K472, 0, 1.01\";;\r\n1;12.34;3;4\r\n"},
        ExportCase{"ID column moved to the end", twoReadings, ColumnOrder{1, 2, 3, 0},
                   "Data Log;\"ORVELTRON, K472, 0, 1.01\";Hz;ID\r\n0;1.2345;50.01;1\r\n1;1.2347;--;2\r\n"},
        ExportCase{"no rows",
                   [] {
                       LogStore log;
                       log.setUnitHeaders("V", "Hz");
                       return log;
                   },
                   NaturalColumnOrder, "Data Log;\"ORVELTRON, K472, 0, 1.01\";V;Hz\r\n"},
        ExportCase{
            "a downloaded log keeps its texts",
            [] {
                LogStore log;
                log.setUnitHeaders("Values", "Units");
                // Cells made from text are written exactly as given: "1.00010e+00" is not turned
                // back into a number format.
                log.appendRow({LogCell::fromText("1"), LogCell::dashes(), LogCell::fromText("1.00010e+00"), LogCell::fromText("DEG C")});
                return log;
            },
            NaturalColumnOrder, "Data Log;\"ORVELTRON, K472, 0, 1.01\";Values;Units\r\n1;--;1.00010e+00;DEG C\r\n"}),
    CaseNamedBy<&ExportCase::what>());

// An identification or a cell that would break the layout is quoted, a double quote doubled, and
// the file reads back as it was.
TEST(CsvExport, TextsThatWouldBreakTheLayoutAreQuotedAndReadBack)
{
    LogStore log;
    log.setUnitHeaders("V;AC", "say \"Hz\"");
    log.appendRow({LogCell::number(1), LogCell::dashes(), LogCell::text("a;b"), LogCell::text("line\r\nend")});
    const QString idn = QStringLiteral("ORVELTRON, \"K472\";\nserial 7");
    // The identification holds a quote, a ";" and a line feed. Each of these forces quoting, and
    // each quote is doubled.
    const QByteArray bytes = exported(log, NaturalColumnOrder, idn);
    EXPECT_EQ(bytes,
              utf16File("Data Log;\"ORVELTRON, \"\"K472\"\";\nserial 7\";\"V;AC\";\"say \"\"Hz\"\"\"\r\n"
                        "1;--;\"a;b\";\"line\r\nend\"\r\n"));
    // The import must undo the quoting, giving back one reading and the same units and cells, CR
    // LF inside a field included.
    const CsvImport back = readCsvLog(bytes);
    EXPECT_EQ(back.readings, 1);
    EXPECT_TRUE(sameLog(back.log, log));
}

TEST(CsvExport, FileNameGetsCsvUnlessItEndsSo)
{
    EXPECT_EQ(csvExportFileName("/logs/data"), "/logs/data.csv");
    // Only a final ".csv", in any letter case, is kept as it is. ".txt" and a bare "csv" with no
    // dot still get ".csv" appended.
    EXPECT_EQ(csvExportFileName("/logs/data.txt"), "/logs/data.txt.csv");
    EXPECT_EQ(csvExportFileName("/logs/DATA.CSV"), "/logs/DATA.CSV");
    EXPECT_EQ(csvExportFileName("/logs/run.Csv"), "/logs/run.Csv");
    EXPECT_EQ(csvExportFileName("csv"), "csv.csv");
}

TEST(CsvExport, BackupLiesBesideTheFile)
{
    // The final ".csv" is replaced by ".BAK" in the same folder, so "data.txt.csv" keeps its inner
    // ".txt".
    EXPECT_EQ(csvBackupPath("/logs/run1.csv"), "/logs/run1.BAK");
    EXPECT_EQ(csvBackupPath("/logs/data.txt.csv"), "/logs/data.txt.BAK");
}

TEST(CsvExport, RefusedWriteIsReported)
{
    // Each room is expected to run out at some write, so the failure must be reported whatever
    // byte count it strikes at.
    for (const qint64 room : {0, 2, 100}) {
        RefusingDevice device(room);
        EXPECT_FALSE(writeCsv(device, twoReadings(), TestIdn, NaturalColumnOrder)) << room;
        EXPECT_EQ(device.errorString(), "No space left on device");
    }
}

TEST(CsvExport, ProgressCountsTheRows)
{
    LogStore log;
    for (int i = 1; i <= 70000; ++i)
        log.appendRow(readingRow(i, i * 0.25, i * 1e-3, std::nullopt));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TaskProgress progress;
    // With a progress object, both the total and the done count end at the number of rows, here
    // 70000.
    ASSERT_TRUE(writeCsv(buffer, log, TestIdn, NaturalColumnOrder, &progress));
    EXPECT_EQ(progress.total, 70000);
    EXPECT_EQ(progress.done, 70000);
    EXPECT_EQ(readCsvLog(buffer.data()).readings, 70000);
}

// The file on disk: written through QSaveFile, the previous one kept as the backup beside it.
class CsvExportFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // SetUp makes this folder current, so a backup path that wrongly depended on the current
    // folder would land here and fail the isEmpty check.
    QTemporaryDir elsewhere; // the current folder, which never receives the backup
    // Members initialise in declaration order, so dir already exists when its filePath is taken
    // here.
    QString path = dir.filePath("log.csv");
    QString savedCurrent = QDir::currentPath();

    void SetUp() override { QDir::setCurrent(elsewhere.path()); }
    void TearDown() override { QDir::setCurrent(savedCurrent); }
};

TEST_F(CsvExportFile, SecondExportKeepsTheFirstAsBackupBesideIt)
{
    LogStore first = twoReadings();
    // An empty string means the export succeeded.
    ASSERT_EQ(exportCsvFile(path, first, TestIdn, NaturalColumnOrder), "");
    const QByteArray firstBytes = fileBytes(path);
    EXPECT_EQ(firstBytes, exported(first));

    LogStore second = twoReadings();
    second.appendRow(readingRow(3, 2, 1.2349, 50.02));
    // An existing backup is overwritten by the previous export, not kept beside it.
    ASSERT_TRUE(writeFileBytes(dir.filePath("log.BAK"), "an older backup"));
    ASSERT_EQ(exportCsvFile(path, second, TestIdn, NaturalColumnOrder), "");
    EXPECT_EQ(fileBytes(path), exported(second));
    EXPECT_EQ(fileBytes(dir.filePath("log.BAK")), firstBytes);
    // Exactly these two files remain, so no temporary file from the save is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"log.BAK", "log.csv"}));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// A disk that fills while the file is written: the failure gives the system's reason in its own
// words, whatever the size of the writes it cut short, and the previous file stays as it was.
TEST_F(CsvExportFile, AFullDiskIsReportedInTheSystemsWordsAndTheOldFileStaysWhole)
{
    const struct {
        const char *what;
        int rows;
    } sizes[] = {{"a log of small writes", 300}, {"a log written in large blocks", 60000}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.what);
        LogStore big;
        for (int i = 1; i <= size.rows; ++i)
            big.appendRow(readingRow(i, i, i, i));

        // The file may grow no further than a limit of the process.
        QFile::remove(path);
        // Both files are removed, so each round starts from a fresh two-reading export with no
        // backup.
        QFile::remove(dir.filePath("log.BAK"));
        ASSERT_EQ(exportCsvFile(path, twoReadings(), TestIdn, NaturalColumnOrder), "");
        const QByteArray before = fileBytes(path);
        QString error;
        {
            // The limit lasts only for this block, so the checks after it and the next round run
            // without it.
            const FileSizeLimit full(4096);
            error = exportCsvFile(path, big, TestIdn, NaturalColumnOrder);
        }
        // The message is "Cannot write", the native path, then the system's reason.
        EXPECT_EQ(error, "Cannot write " + QDir::toNativeSeparators(path) + ": File too large");
        EXPECT_EQ(fileBytes(path), before);
        // A failed export must not move the old file aside into a backup.
        EXPECT_FALSE(QFile::exists(dir.filePath("log.BAK")));

        // A file system of 12 KiB that fills up.
        QTemporaryDir small;
        const SmallFileSystem disk(QFile::encodeName(small.path()).constData(), 12);
        // Without the privilege to mount, only this round's small-disk part is skipped, via
        // continue; the test itself goes on.
        if (!disk.mounted()) {
            std::cout << "[ SKIPPED  ] a small file system needs the privilege to mount one\n";
            continue;
        }
        const QString onDisk = QDir(small.path()).filePath("log.csv");
        ASSERT_TRUE(writeFileBytes(onDisk, "the previous export"));
        EXPECT_EQ(exportCsvFile(onDisk, big, TestIdn, NaturalColumnOrder),
                  "Cannot write " + QDir::toNativeSeparators(onDisk) + ": No space left on device");
        EXPECT_EQ(fileBytes(onDisk), "the previous export");
        // Hidden is included so that a leftover hidden temporary file would also be caught.
        EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.csv"});
    }
}

TEST_F(CsvExportFile, DeviceThatIsFullIsReported)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Without privileges, so that a writer that replaced the device by a file could not.
    const Unprivileged user;
    if (!user.effective())
        GTEST_SKIP() << "needs a user without privileges";
    const QString error = exportCsvFile("/dev/full", twoReadings(), TestIdn, NaturalColumnOrder);
    EXPECT_EQ(error, "Cannot write /dev/full: No space left on device");
    // After the export, /dev/full must still exist and must not have become a regular file.
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
}

TEST_F(CsvExportFile, ReadOnlyFolderIsReportedAndTheOldFileStaysWhole)
{
    const Unprivileged user;
    if (!user.effective())
        GTEST_SKIP() << "needs a user without privileges";
    QTemporaryDir folder;
    const QString file = folder.filePath("log.csv");
    ASSERT_EQ(exportCsvFile(file, twoReadings(), TestIdn, NaturalColumnOrder), "");
    const QByteArray before = fileBytes(file);
    // The folder becomes read and execute only, so no file can be created in it or renamed inside
    // it.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    const QString error = exportCsvFile(file, twoReadings(), TestIdn, NaturalColumnOrder);
    // Write permission is restored before any expectation, so the temporary folder can still be
    // removed even if a check fails.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The system's reason varies, so only the path and the separator before it are checked.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file) + ": ")) << error.toStdString();
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_FALSE(QFile::exists(folder.filePath("log.BAK")));
}
