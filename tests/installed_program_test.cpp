/*
 * Tests whether a program folder belongs to an installation and where settings go by default. In
 * these cases the folder counts as installed only when share/applications beside it holds a
 * desktop entry named after ApplicationId. For such a folder the settings file goes into the
 * application's configuration folder; otherwise it sits next to the program.
 */
#include "QtPrinters.h"
#include "settings/InstalledProgram.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The settings path expected for an installed program: K472_settings.xml in the writable
// AppConfigLocation.
QString configSettingsPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath("K472_settings.xml");
}

} // namespace

// The program folder is writable in every case here, as /usr/bin is for root.
TEST(InstalledProgram, AnInstalledProgramKeepsItsSettingsInTheConfigurationFolder)
{
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    QDir().mkpath(bin);
    QDir().mkpath(prefix.filePath("share/applications"));
    EXPECT_FALSE(isInstalledProgramFolder(bin));
    EXPECT_EQ(defaultSettingsPath(bin), QDir(bin).filePath("K472_settings.xml"));

    // An empty entry file is enough, since only its presence is checked.
    QFile entry(prefix.filePath("share/applications/" + ApplicationId + ".desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    EXPECT_TRUE(isInstalledProgramFolder(bin));
    EXPECT_EQ(defaultSettingsPath(bin), configSettingsPath());
}

TEST(InstalledProgram, APortableCopyOrTheBuildFolderIsNotInstalled)
{
    QTemporaryDir folder;
    EXPECT_FALSE(isInstalledProgramFolder(folder.path()));
    // An empty folder path is never taken as installed.
    EXPECT_FALSE(isInstalledProgramFolder(QString()));
    // Another program's entry does not count.
    QDir().mkpath(folder.filePath("share/applications"));
    QFile other(folder.filePath("share/applications/other.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    QDir().mkpath(folder.filePath("bin"));
    EXPECT_FALSE(isInstalledProgramFolder(folder.filePath("bin")));
}
