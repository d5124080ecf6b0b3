/*
 * Checks how settings are saved, rotated into a backup and read back. saveSettings writes a file
 * and, when one already exists, keeps the previous copy at settingsBackupPath. loadSettings falls
 * back to that backup when the main file is missing or damaged, and reports each unusable file as
 * a problem. Each test works in its own temporary folder, so every case starts with neither file
 * present. The helpers read the port back through the real reader, so each check compares what was
 * stored rather than what was asked for.
 */
#include "TestNames.h"
#include "QtPrinters.h"
#include "SettingsFiles.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every read gets this one fixed set of screen limits, so results never depend on the machine
// running the tests.
const ScreenLimits Screen{1920, 1080, 708, 380};

// The values differ only in the serial port, so the port is the marker that tells one saved
// generation from another. Host and interval are fixed so that every save has the same remaining
// content.
SettingsValues valuesWithPort(const QString &port)
{
    SettingsValues v;
    v.connection.strCOMPort = port;
    v.connection.strTCPHost = QStringLiteral("127.0.0.1");
    v.logInterval = 1000;
    return v;
}

// Returns the port held in the file, using readSettingsFile and then applySettingsText. The
// starting port "none" is overwritten only when parsing succeeds. Any read error or rejected text
// gives an empty string, so a missing or damaged file never compares equal to a real port.
QString savedPort(const QString &path)
{
    SettingsValues read = valuesWithPort(QStringLiteral("none"));
    const SettingsFileText file = readSettingsFile(path);
    return file.error.isEmpty() && applySettingsText(file.text, read, Screen) ? read.connection.strCOMPort : QString();
}

// Path and backup are members pointing into a fresh temporary folder, so tests can compare them
// with the backup path that saveSettings is expected to choose.
class SettingsStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("K472_settings.xml");
    // For the .xml name the extension is replaced by .bak. Other file names get .bak appended
    // instead, as a later test checks.
    QString backup = dir.filePath("K472_settings.bak");

    // An empty error string is how saveSettings reports success. ASSERT inside a void helper
    // returns only from this helper, not from the calling test.
    void save(const QString &port) { ASSERT_EQ(saveSettings(path, valuesWithPort(port), QDateTime::currentDateTime()), ""); }
};

} // namespace

// Traces three generations. After the first save no backup exists; after the second the backup
// holds first; after the third it holds second, so only one older copy is kept. The last check
// pins the exact leading bytes of the saved file.
TEST_F(SettingsStore, SecondWriteKeepsTheFirstAsBackupAndReplacesAnOlderBackup)
{
    EXPECT_EQ(settingsBackupPath(path), backup);
    save("/dev/first");
    EXPECT_FALSE(QFile::exists(backup));
    save("/dev/second");
    EXPECT_EQ(savedPort(backup), "/dev/first");
    save("/dev/third");
    EXPECT_EQ(savedPort(path), "/dev/third");
    EXPECT_EQ(savedPort(backup), "/dev/second");
    EXPECT_TRUE(fileBytes(path).startsWith("\xFF\xFE<\0?\0"));
}

// The first half shows that saveSettings creates two missing folder levels. In the second half a
// regular file stands where a folder is needed. The save must then fail with a non-empty error,
// and reading the target must fail too, showing no partial file was left.
TEST_F(SettingsStore, MissingFolderIsMadeAndAFailedWriteLeavesNoHalfFile)
{
    const QString nested = dir.filePath("config/k472-link/K472_settings.xml");
    ASSERT_EQ(saveSettings(nested, valuesWithPort("/dev/ttyS1"), QDateTime::currentDateTime()), "");
    EXPECT_EQ(savedPort(nested), "/dev/ttyS1");

    ASSERT_TRUE(writeFileBytes(dir.filePath("not-a-folder"), "x"));
    const QString blocked = dir.filePath("not-a-folder/K472_settings.xml");
    EXPECT_NE(saveSettings(blocked, valuesWithPort("/dev/ttyS1"), QDateTime::currentDateTime()), "");
    EXPECT_NE(readSettingsFile(blocked).error, "");
}

TEST_F(SettingsStore, OtherFileNamesGetABackupBesideThem)
{
    EXPECT_EQ(settingsBackupPath("/tmp/demo.conf"), "/tmp/demo.conf.bak");
}

// A writable folder yields the settings file inside it. For a folder that does not exist,
// defaultSettingsPath must choose some other place, and the test only checks that it differs.
TEST_F(SettingsStore, DefaultPathIsTheProgramFolderWhenWritable)
{
    EXPECT_EQ(defaultSettingsPath(dir.path()), QDir(dir.path()).filePath("K472_settings.xml"));
    EXPECT_NE(defaultSettingsPath(dir.filePath("missing")), dir.filePath("missing/K472_settings.xml"));
}

// Files that are no settings file: never rotated over the backup, which is read instead.
struct DamagedCase {
    // what names the case in test output. bytes turns the good backup's bytes into the damaged
    // main file. reason is the exact text expected after the path in the reported problem.
    const char *what;
    QByteArray (*bytes)(const QByteArray &good);
    const char *reason;
};

// Lets gtest print a case by its name instead of dumping the struct's raw bytes.
void PrintTo(const DamagedCase &c, std::ostream *os)
{
    *os << c.what;
}

class DamagedSettingsFile : public ::testing::TestWithParam<DamagedCase> {};

// Each case saves a good backup first and builds the damaged main file from its bytes. Loading
// must take the backup, report exactly one problem with the case's reason, and leave the damaged
// file unchanged byte for byte. A later save must leave the good backup as it was rather than
// rotating the damaged file over it, while the new settings still reach the main path.
TEST_P(DamagedSettingsFile, IsNeverRotatedOverAGoodBackup)
{
    const DamagedCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("K472_settings.xml");
    const QString backup = dir.filePath("K472_settings.bak");
    ASSERT_EQ(saveSettings(backup, valuesWithPort("/dev/good"), QDateTime::currentDateTime()), "");
    const QByteArray good = fileBytes(backup);
    ASSERT_TRUE(writeFileBytes(path, c.bytes(good)));

    SettingsValues values = valuesWithPort("/dev/default");
    const SettingsLoad load = loadSettings(path, values, Screen);
    EXPECT_TRUE(load.loaded) << c.what;
    EXPECT_TRUE(load.fromBackup) << c.what;
    EXPECT_EQ(values.connection.strCOMPort, "/dev/good") << c.what;
    ASSERT_EQ(load.problems.size(), 1) << c.what;
    EXPECT_EQ(load.problems[0], "Cannot read the settings file " + QDir::toNativeSeparators(path) + ": " + c.reason) << c.what;
    EXPECT_EQ(fileBytes(path), c.bytes(good)) << c.what << ": reading changed the file";

    ASSERT_EQ(saveSettings(path, valuesWithPort("/dev/new"), QDateTime::currentDateTime()), "") << c.what;
    EXPECT_EQ(fileBytes(backup), good) << c.what;
    EXPECT_EQ(savedPort(path), "/dev/new") << c.what;
}

// Cut short keeps about half the bytes, always an even count; for example, 1002 bytes give 1002 /
// 4 * 2 = 500, so only the missing content is at fault. The odd case keeps 301 bytes, so the
// length alone is wrong. The UTF-8 case holds a well-formed document in the wrong encoding. The
// large case appends 10 MiB of spaces to a good file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSettingsFile,
    ::testing::Values(
        DamagedCase{"empty", [](const QByteArray &) { return QByteArray(); }, "it is empty"},
        DamagedCase{"cut short", [](const QByteArray &good) { return good.left(good.size() / 4 * 2); }, "it holds no settings"},
        DamagedCase{"odd number of bytes", [](const QByteArray &good) { return good.left(301); }, "it is damaged (an odd number of bytes)"},
        DamagedCase{"UTF-8",
                    [](const QByteArray &) {
                        return QByteArray("<?xml version='1.0'?>\r\n<settings><interface>"
                                          "<strCOMPort>/dev/utf8</strCOMPort></interface></settings>\r\n");
                    },
                    "it is not UTF-16 text"},
        DamagedCase{"garbage", [](const QByteArray &) { return QByteArray(4096, '\x9C'); }, "it is not UTF-16 text"},
        DamagedCase{"10 MB", [](const QByteArray &good) { return good + QByteArray(10 * 1024 * 1024, ' '); },
                    "it is too large to be a settings file"}),
    CaseNamedBy<&DamagedCase::what>{});

// With neither file present, nothing is loaded and no problem is reported, which is the
// first-start case. Once only the backup exists it is used, and the missing main file still counts
// as one problem. Only the start of the message is checked, since the reason for a missing file is
// not pinned here.
TEST_F(SettingsStore, MissingFileReadsTheBackupAndAFirstStartIsNoProblem)
{
    SettingsValues values = valuesWithPort("/dev/default");
    SettingsLoad load = loadSettings(path, values, Screen);
    EXPECT_FALSE(load.loaded);
    EXPECT_TRUE(load.problems.isEmpty());

    ASSERT_EQ(saveSettings(backup, valuesWithPort("/dev/kept"), QDateTime::currentDateTime()), "");
    load = loadSettings(path, values, Screen);
    EXPECT_TRUE(load.loaded);
    EXPECT_TRUE(load.fromBackup);
    EXPECT_EQ(values.connection.strCOMPort, "/dev/kept");
    ASSERT_EQ(load.problems.size(), 1);
    EXPECT_TRUE(load.problems[0].startsWith("Cannot read the settings file " + QDir::toNativeSeparators(path) + ": "));
}

// The empty main file and the non-settings backup each add one problem. The default port survives
// because neither file was applied.
TEST_F(SettingsStore, FileAndBackupBothUnusableGiveTheDefaultsAndTwoProblems)
{
    ASSERT_TRUE(writeFileBytes(path, ""));
    ASSERT_TRUE(writeFileBytes(backup, "garbage!"));
    SettingsValues values = valuesWithPort("/dev/default");
    const SettingsLoad load = loadSettings(path, values, Screen);
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(values.connection.strCOMPort, "/dev/default");
    EXPECT_EQ(load.problems.size(), 2);
}

// The settings path is a symbolic link into another folder. Saving through it must keep the link
// itself and write into its target, while the backup is made beside the link's path. Loading
// through the link then reads the newest save.
TEST_F(SettingsStore, SymbolicLinkStaysAndItsFileGetsTheSettings)
{
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath("k472.xml");
    ASSERT_EQ(saveSettings(real, valuesWithPort("/dev/first"), QDateTime::currentDateTime()), "");
    ASSERT_TRUE(QFile::link(real, path));
    save("/dev/second");
    save("/dev/third");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(savedPort(real), "/dev/third");
    EXPECT_EQ(savedPort(backup), "/dev/second");
    SettingsValues values = valuesWithPort("/dev/default");
    EXPECT_TRUE(loadSettings(path, values, Screen).loaded);
    EXPECT_EQ(values.connection.strCOMPort, "/dev/third");
}
