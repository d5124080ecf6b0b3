/*
 * Tests writeTextFile, which saves text as UTF-16 lines with a byte order mark and CR LF ends,
 * either from a list of lines or from a callback that writes to the device and returns false to
 * fail. When a backup path is given, a successful write makes the file that was there before into
 * the backup, replacing the older backup. A failed write returns an error of the form "Cannot
 * write <native path>: <reason>" and leaves the file, the backup and the folder's entries as they
 * were. The fixture gives each test its own folder, so files never carry over between tests.
 */
#include "QtPrinters.h"
#include "TestNames.h"
#include "FileFaults.h"
#include "SettingsFiles.h"
#include "common/Utf16TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file and its backup in a folder of their own.
class TextFileWriter : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("data.csv");
    QString backup = dir.filePath("data.BAK");

    // The bytes writeTextFile produces for these lines, used as the expected content in the
    // comparisons below.
    static QByteArray utf16Lines(const QStringList &lines) { return utf16File(documentText(lines)); }
};

} // namespace

TEST_F(TextFileWriter, WritesUtf16WithMarkAndCrLfLineEnds)
{
    ASSERT_EQ(writeTextFile(path, backup, QStringList{"<a>", "\u00b5V;1.5"}), "");
    // Two mark bytes, then 5 characters for the first line and 8 for the second, each 2 bytes,
    // make 2 + 10 + 16 = 28.
    EXPECT_EQ(fileBytes(path),
              QByteArray("\xFF\xFE<\0a\0>\0\r\0\n\0\xB5\0V\0;\0"
                         "1\0.\0"
                         "5\0\r\0\n\0",
                         28));
    // No file existed before the first write, so there is nothing to keep as a backup.
    EXPECT_FALSE(QFile::exists(backup));
}

TEST_F(TextFileWriter, EachWriteTurnsThePreviousFileIntoTheBackup)
{
    ASSERT_EQ(writeTextFile(path, backup, QStringList{"first"}), "");
    ASSERT_EQ(writeTextFile(path, backup, QStringList{"second"}), "");
    EXPECT_EQ(fileBytes(backup), utf16Lines({"first"}));
    ASSERT_EQ(writeTextFile(path, backup, QStringList{"third"}), "");
    EXPECT_EQ(fileBytes(path), utf16Lines({"third"}));
    EXPECT_EQ(fileBytes(backup), utf16Lines({"second"}));

    // With an empty backup path the previous file is simply replaced, and the existing backup is
    // left alone.
    ASSERT_EQ(writeTextFile(path, QString(), QStringList{"fourth"}), ""); // no backup asked for
    EXPECT_EQ(fileBytes(path), utf16Lines({"fourth"}));
    EXPECT_EQ(fileBytes(backup), utf16Lines({"second"}));
}

// The callback form lets a caller stream rows to the device instead of building a list first.
TEST_F(TextFileWriter, LargeContentThroughTheDevice)
{
    const QString row = QStringLiteral("2026-03-04 05:06:07;1.23456;0.5");
    ASSERT_EQ(writeTextFile(path, backup,
                            [&](QIODevice &device) {
                                for (int i = 0; i < 100000; ++i)
                                    if (!Utf16Text::writeLine(device, row))
                                        return false;
                                return true;
                            }),
              "");
    // The row has 31 characters, plus CR LF makes 33, or 66 bytes, so 100000 rows and the mark
    // come to 6600002 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 2 + 100000 * (row.size() + 2) * 2);
}

TEST_F(TextFileWriter, FullDiskIsReportedAndChangesNothing)
{
    ASSERT_TRUE(writeFileBytes(path, "previous"));
    ASSERT_TRUE(writeFileBytes(backup, "older"));
    QString error;
    {
        // 100 lines of 19 characters plus CR LF, at 2 bytes each, need 4202 bytes, more than the
        // limit. The braces end the limit before the files are read back.
        const FileSizeLimit full(1000);
        error = writeTextFile(path, backup, QStringList(100, QStringLiteral("twenty characters..")));
    }
    EXPECT_TRUE(error.startsWith("Cannot write " + QDir::toNativeSeparators(path) + ": ")) << error.toStdString();
    EXPECT_TRUE(error.contains("too large")) << error.toStdString(); // the system's reason
    EXPECT_EQ(fileBytes(path), "previous");
    EXPECT_EQ(fileBytes(backup), "older");
    // Only the two files remain, so the failed write leaves nothing else in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"data.BAK", "data.csv"}));
}

// The settings file written to a file system that fills up: the system's reason in its words.
TEST_F(TextFileWriter, AFullFileSystemIsReportedInTheSystemsWords)
{
    QTemporaryDir small;
    const SmallFileSystem disk(QFile::encodeName(small.path()).constData(), 12);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system needs the privilege to mount one";
    const QString onDisk = QDir(small.path()).filePath("K472_settings.xml");
    ASSERT_TRUE(writeFileBytes(onDisk, "previous"));
    // 1000 lines need 42002 bytes and 100000 lines need 4200002. Each size must fail the same way.
    for (const int lines : {1000, 100000}) {
        SCOPED_TRACE(lines);
        const QString error = writeTextFile(onDisk, QDir(small.path()).filePath("K472_settings.bak"),
                                            QStringList(lines, QStringLiteral("twenty characters..")));
        EXPECT_EQ(error, "Cannot write " + QDir::toNativeSeparators(onDisk) + ": No space left on device");
        EXPECT_EQ(fileBytes(onDisk), "previous");
        // Hidden is included so that any leftover hidden file would show. No backup appears,
        // because none existed before and the write failed.
        EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"K472_settings.xml"});
    }
}

TEST_F(TextFileWriter, FailingBodyChangesNothing)
{
    ASSERT_TRUE(writeFileBytes(path, "previous"));
    // A callback that returns false makes the write fail, and the old file is not turned into a
    // backup.
    EXPECT_NE(writeTextFile(path, backup, [](QIODevice &) { return false; }), "");
    EXPECT_EQ(fileBytes(path), "previous");
    EXPECT_FALSE(QFile::exists(backup));
}

// Places that refuse the file: each failure names the file and the reason and changes nothing.
struct RefusalCase {
    const char *what;
    void (*arrange)(const QString &dir);
    const char *file;      // the path written, relative to the folder
    const char *named;     // the file the error names
    // Cases marked true are skipped when no such user can be taken on, since a privileged user can
    // write there anyway.
    bool needsPermissions; // only a user without privileges is refused
};

// Lets the test framework print a case by its description alone.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.what;
}

class TextFileRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TextFileRefusals, AreReportedAndChangeNothing)
{
    const RefusalCase &c = GetParam();
    const Unprivileged user;
    if (c.needsPermissions && !user.effective())
        GTEST_SKIP() << "needs a user without privileges";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeFileBytes(dir.filePath("data.csv"), "previous"));
    ASSERT_TRUE(writeFileBytes(dir.filePath("data.BAK"), "older"));
    c.arrange(dir.path());
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString path = dir.filePath(QLatin1String(c.file));
    const QString error = writeTextFile(path, dir.filePath("data.BAK"), QStringList{"new"});
    // Restores the permissions a case may have taken away, so the checks can read the files and
    // the temporary folder can be removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(dir.filePath("data.csv"), QFile::ReadOwner | QFile::WriteOwner);

    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(dir.filePath(QLatin1String(c.named))) + ": "))
        << c.what << ": " << error.toStdString();
    // The reason after ": " must be at least three characters long, not left empty.
    EXPECT_GT(error.size(), error.indexOf(": ") + 4) << c.what << ": no reason given";
    // Where the path is a folder its expected content is empty.
    EXPECT_EQ(fileBytes(dir.filePath("data.csv")), QFileInfo(dir.filePath("data.csv")).isDir() ? "" : "previous") << c.what;
    EXPECT_EQ(fileBytes(dir.filePath("data.BAK")), QFileInfo(dir.filePath("data.BAK")).isDir() ? "" : "older") << c.what;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before) << c.what;
}

// Each case makes one of the paths unusable: the target is a folder, its folder is a file, the
// backup is a non-empty folder that cannot be replaced, or the file or its folder is read-only.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileRefusals,
    ::testing::Values(
        RefusalCase{"a folder in the file's place", [](const QString &d) { QDir(d).mkpath("folder/inside"); }, "folder", "folder", false},
        RefusalCase{"a file in the place of the folder", [](const QString &) {}, "data.csv/new.csv", "data.csv/new.csv", false},
        RefusalCase{"an undeletable backup",
                    [](const QString &d) {
                        QFile::remove(d + "/data.BAK");
                        QDir(d).mkpath("data.BAK/kept");
                    },
                    "data.csv", "data.BAK", false},
        RefusalCase{"a read-only file", [](const QString &d) { QFile::setPermissions(d + "/data.csv", QFile::ReadOwner); }, "data.csv",
                    "data.csv", true},
        RefusalCase{"a read-only folder", [](const QString &d) { QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner); },
                    "data.csv", "data.csv", true}),
    CaseNamedBy<&RefusalCase::what>{});

// Writing through a symbolic link replaces the content of the file it points to and keeps the
// link. The backup receives that file's previous content.
TEST_F(TextFileWriter, SymbolicLinkKeepsPointingAtItsFile)
{
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath("real.csv");
    ASSERT_EQ(writeTextFile(real, QString(), QStringList{"first"}), "");
    ASSERT_TRUE(QFile::link(real, path));

    ASSERT_EQ(writeTextFile(path, backup, QStringList{"second"}), "");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(fileBytes(real), utf16Lines({"second"}));
    EXPECT_EQ(fileBytes(backup), utf16Lines({"first"}));
    ASSERT_EQ(writeTextFile(path, backup, QStringList{"third"}), "");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(fileBytes(path), utf16Lines({"third"}));
    EXPECT_EQ(fileBytes(backup), utf16Lines({"second"}));
}
