#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

TEST(SettingsStore, SecondWriteKeepsTheFirstAsBackupAndReplacesAnOlderBackup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("K472_settings.xml");
    const QString backup = dir.filePath("K472_settings.bak");
    EXPECT_EQ(settingsBackupPath(path), backup);

    ASSERT_EQ(writeSettingsBytes(path, "first"), "");
    EXPECT_FALSE(QFile::exists(backup));
    ASSERT_EQ(writeSettingsBytes(path, "second"), "");
    EXPECT_EQ(contents(backup), "first");
    ASSERT_EQ(writeSettingsBytes(path, "third"), "");
    EXPECT_EQ(contents(path), "third");
    EXPECT_EQ(contents(backup), "second");
    EXPECT_EQ(*readSettingsBytes(path), "third");
}

TEST(SettingsStore, FailedWriteIsReportedAndLeavesNoHalfFile)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("not-a-folder");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString path = blocker + "/K472_settings.xml";
    EXPECT_NE(writeSettingsBytes(path, "data"), "");
    EXPECT_FALSE(readSettingsBytes(path).has_value());
}

TEST(SettingsStore, OtherFileNamesGetABackupBesideThem)
{
    EXPECT_EQ(settingsBackupPath("/tmp/demo.conf"), "/tmp/demo.conf.bak");
}

TEST(SettingsStore, DefaultPathIsTheProgramFolderWhenWritable)
{
    QTemporaryDir dir;
    EXPECT_EQ(defaultSettingsPath(dir.path()), QDir(dir.path()).filePath("K472_settings.xml"));
    EXPECT_NE(defaultSettingsPath(dir.filePath("missing")), dir.filePath("missing/K472_settings.xml"));
}
