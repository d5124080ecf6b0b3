/*
 * Tests how the main control window reads its settings file at start-up and writes it when a
 * settings dialog is confirmed or the window closes. Each test works in its own temporary folder,
 * which holds the settings file and a backup beside it. Each test builds TControlForm for a
 * 1920x1080 screen. Tests queue answers through MessageBox and then check four things: the status
 * line, what start-up printed to stderr, the questions asked at close, and the bytes left on disk.
 * A parameterised suite runs a table of unusable files through one start-and-close sequence. It
 * checks what start-up restores and that neither the file nor the backup is lost.
 */
#include "FormParts.h"
#include "TestNames.h"
#include "FileFaults.h"
#include "QtPrinters.h"
#include "SettingsFiles.h"
#include "SimFixture.h"
#include "gui/ControlForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/MessageBox.h"
#include "gui/SettingsForm.h"
#include "gui/PanelShape.h"
#include "gui/SettingsForm.h"
#include "common/ProgramInfo.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The settings file as the main window reads it at start and writes it at close.

namespace {

// These are the two status lines a start-up with a bad file can end on. FailedText means nothing
// could be reloaded, as the cases with no good backup show. BackupText follows when a good backup
// was read instead.
const QString FailedText = QStringLiteral("Failed to reload settings from last time");
const QString BackupText = QStringLiteral("Loaded settings from the backup - the settings file could not be read");

// Builds complete values that differ only in the serial port, so a test can tell which file
// start-up read from the port it restores. The window position and a 1000 ms log interval are
// filled in so that the values save and parse as a whole.
SettingsValues valuesWithPort(const QString &port)
{
    SettingsValues v;
    v.connection = {Serial, port, QStringLiteral("127.0.0.1"), 9221};
    v.logInterval = 1000;
    v.mainLeft = 100;
    v.mainTop = 100;
    return v;
}

// Passes false for trace and a fixed screen size, so stored window places are kept within the same
// 1920x1080 in every run, as HugeStoredWindowSizesAreKeptToTheScreen relies on.
std::unique_ptr<TControlForm> makeForm(const QString &settingsPath)
{
    return std::make_unique<TControlForm>(ControlFormOptions{settingsPath, false, QSize(1920, 1080)});
}

// Closes the window, answering a question about the settings with the given button.
bool closeAnswering(TControlForm &form, QMessageBox::StandardButton answer)
{
    // The answer is queued before close() so that a question raised during close takes it.
    // takeAsked afterwards empties the record of questions, so the caller's later checks start
    // from none.
    MessageBox::setNextAnswer(answer);
    form.close();
    // Questions do not block the window, so the close may finish after close() returns. The result
    // therefore comes from waiting up to 2000 ms for the window to hide, not from close() itself.
    const bool closed = QTest::qWaitFor([&] { return !form.isVisible(); }, 2000);
    MessageBox::takeAsked();
    return closed;
}

// Each test gets a fresh temporary folder, and path and backup are the names the form is expected
// to use in it. TearDown drops any questions left recorded, so one test's unasked or unchecked
// question never counts in the next.
class ControlFormSettings : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("K472_settings.xml");
    QString backup = dir.filePath("K472_settings.bak");

    void TearDown() override { MessageBox::takeAsked(); }
};

} // namespace

// Cancel must leave reconnect off in the form, and OK must set it. SaveSettings returns an empty
// string on success. A second form then reads the flag back, and an OK with the box cleared is
// saved as well.
TEST_F(ControlFormSettings, ReconnectionChosenInTheDialogIsKeptInTheFile)
{
    {
        auto form = makeForm(path);
        TSettingsForm dialog;
        form->attachWindows(&dialog, nullptr, nullptr, nullptr);
        form->SettingsMenuClick();
        EXPECT_FALSE(dialog.ReconnectCheckBox->isChecked()); // off unless chosen
        dialog.ReconnectCheckBox->setChecked(true);
        dialog.CancelButton->click();
        EXPECT_FALSE(form->connectionSettings().reconnect);
        form->SettingsMenuClick();
        EXPECT_FALSE(dialog.ReconnectCheckBox->isChecked());
        dialog.ReconnectCheckBox->setChecked(true);
        dialog.OKButton->click();
        EXPECT_TRUE(form->connectionSettings().reconnect);
        ASSERT_EQ(form->SaveSettings(), "");
    }
    // Skips the first two bytes and reads the rest as UTF-16 code units. The check then matches
    // the element with its CRLF line end and its indent, rather than raw bytes.
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                    .contains("    <bReconnect>TRUE</bReconnect>\r\n  </interface>"));
    {
        auto form = makeForm(path);
        EXPECT_TRUE(form->connectionSettings().reconnect);
        TSettingsForm dialog;
        form->attachWindows(&dialog, nullptr, nullptr, nullptr);
        form->SettingsMenuClick();
        EXPECT_TRUE(dialog.ReconnectCheckBox->isChecked());
        dialog.ReconnectCheckBox->setChecked(false);
        dialog.OKButton->click();
        ASSERT_EQ(form->SaveSettings(), "");
    }
    EXPECT_FALSE(makeForm(path)->connectionSettings().reconnect);
}

// Only construction runs while stderr is captured, so the message checked comes from loading. No
// backup exists here, so a file that is not UTF-16 leaves the defaults in use. The power button
// hint then names the default port.
TEST_F(ControlFormSettings, LoadFailureStaysOnTheStatusLine)
{
    ASSERT_TRUE(writeFileBytes(path, "not a settings file!"));
    testing::internal::CaptureStderr();
    auto form = makeForm(path);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(statusText(*form), FailedText);
    EXPECT_EQ(shape(*form, "PowerButton")->hint(), "Connect using USB or RS232 on " + ProgramInfo::DefaultComPort);
    EXPECT_NE(errors.find(("Cannot read the settings file " + QDir::toNativeSeparators(path) + ": it is not UTF-16 text").toStdString()),
              std::string::npos)
        << errors;
}

// The backup is written first and the main file is empty, so the port seen must come from the
// backup. The status line also says so.
TEST_F(ControlFormSettings, DamagedFileFallsBackToTheBackupAndSaysSo)
{
    ASSERT_EQ(saveSettings(backup, valuesWithPort("/dev/ttyS7"), QDateTime::currentDateTime()), "");
    ASSERT_TRUE(writeFileBytes(path, ""));
    auto form = makeForm(path);
    EXPECT_EQ(form->connectionSettings().strCOMPort, "/dev/ttyS7");
    EXPECT_EQ(statusText(*form), BackupText);
}

TEST_F(ControlFormSettings, FailedSaveAtCloseAsksAndCancelKeepsTheWindow)
{
    // A folder with something inside stands where the settings file goes. Writing the file then
    // fails, and removing the folder to make room would lose its contents.
    ASSERT_TRUE(QDir(dir.path()).mkpath("K472_settings.xml/kept"));
    auto form = makeForm(path);
    form->show();
    // The answer must be queued before close() so that the question takes it. Cancel must keep the
    // window open and leave the form disconnected.
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    form->close();
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("SETTINGS NOT SAVED. EXIT ANYWAY?\n\n Cannot write " + QDir::toNativeSeparators(path) + ": "))
        << asked[0].toStdString();
    // Gives the event loop time to act on the answer before the window's visibility is checked.
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->connectionState(), Disconnected);

    // Answering Ok ends the program without saving. The folder must still be there afterwards.
    EXPECT_TRUE(closeAnswering(*form, QMessageBox::Ok));
    EXPECT_TRUE(QFileInfo(dir.filePath("K472_settings.xml/kept")).isDir());
}

TEST_F(ControlFormSettings, FullDiskAtCloseAsksAndKeepsBothFiles)
{
    // Two saves give the file an earlier version. The bytes of both the file and the backup are
    // recorded to prove that a failed write changes neither.
    ASSERT_EQ(saveSettings(path, valuesWithPort("/dev/ttyS1"), QDateTime::currentDateTime()), "");
    ASSERT_EQ(saveSettings(path, valuesWithPort("/dev/ttyS2"), QDateTime::currentDateTime()), "");
    const QByteArray file = fileBytes(path), previous = fileBytes(backup);
    auto form = makeForm(path);
    form->show();
    changeLink(*form, [&](ConnectionSettings &c) { c.strCOMPort = "/dev/ttyS3"; });
    {
        // While `full` lives, writing more than 1000 bytes fails as on a full disk. The scope ends
        // before the second close, so that close has room.
        const FileSizeLimit full(1000);
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        form->close();
    }
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Cannot write " + QDir::toNativeSeparators(path) + ": ")) << asked[0].toStdString();
    EXPECT_EQ(fileBytes(path), file);
    EXPECT_EQ(fileBytes(backup), previous);
    form->close(); // there is room again: saved, nothing asked
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 2000));
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    SettingsValues read;
    // Parsing the saved text shows that the port changed before the failed close is the one
    // written once there was room again.
    ASSERT_TRUE(applySettingsText(readSettingsFile(path).text, read, {1920, 1080, 708, 380}));
    EXPECT_EQ(read.connection.strCOMPort, "/dev/ttyS3");
}

namespace {

// The main window with its two settings dialogs, confirmed or cancelled as a user does.
struct FormWithDialogs {
    // The main window under test. It is built from the given path and attached to the two dialogs
    // below.
    std::unique_ptr<TControlForm> form;
    TSettingsForm settings;
    TLoggerSettingsForm loggerSettings;

    // Only the settings and logger-settings dialogs are attached, with no logger or graph window.
    // The form is shown, so dialogs and closing behave as they do for a user.
    explicit FormWithDialogs(const QString &path) : form(makeForm(path))
    {
        form->attachWindows(&settings, nullptr, nullptr, &loggerSettings);
        form->show();
    }

    // Triggers the menu action as a click would, then chooses a network connection. The host text
    // may carry ":port". The default button confirms, and passing "CancelButton" cancels instead.
    void chooseNetworkHost(const QString &host, const char *button = "OKButton")
    {
        form->findChild<QAction *>("SettingsMenu")->trigger();
        settings.findChild<QRadioButton *>("NetworkRadioButton")->click();
        settings.findChild<QLineEdit *>("IPEdit")->setText(host);
        settings.findChild<QPushButton *>(button)->click();
    }

    // The interval is typed in seconds. A confirmed "2.5" is stored as 2500 ms, as the crash test
    // below shows.
    void chooseInterval(const QString &seconds, const char *button = "OKButton")
    {
        form->findChild<QAction *>("LoggingSettingsMenu")->trigger();
        loggerSettings.findChild<QLineEdit *>("LoggerIntervalEdit")->setText(seconds);
        loggerSettings.findChild<QPushButton *>(button)->click();
    }
};

// EXPECT is used rather than ASSERT so the function can return a value. If parsing fails, the test
// goes on with default values and later checks report the difference.
SettingsValues readBack(const QString &path)
{
    SettingsValues read;
    EXPECT_TRUE(applySettingsText(readSettingsFile(path).text, read, {1920, 1080, 708, 380}));
    return read;
}

} // namespace

TEST_F(ControlFormSettings, ConfirmedSettingsDialogsWriteTheFileAndACrashKeepsThem)
{
    {
        FormWithDialogs program(path);
        // No file exists until a dialog is confirmed. Each confirmation then writes at once,
        // rather than waiting for close.
        EXPECT_FALSE(QFile::exists(path));
        program.chooseNetworkHost("127.0.0.1:35393");
        ASSERT_FALSE(program.settings.isVisible());
        SettingsValues read = readBack(path);
        EXPECT_EQ(read.connection.ConnectionKind, Network);
        EXPECT_EQ(read.connection.strTCPHost, "127.0.0.1");
        EXPECT_EQ(read.connection.iTCPPort, 35393);

        program.chooseInterval("2.5");
        ASSERT_FALSE(program.loggerSettings.isVisible());
        EXPECT_EQ(readBack(path).logInterval, 2500);

        // Cancelled dialogs write nothing.
        const QByteArray written = fileBytes(path);
        program.chooseNetworkHost("127.0.0.9", "CancelButton");
        program.chooseInterval("7", "CancelButton");
        EXPECT_EQ(fileBytes(path), written);
        EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
        // The program ends without closing its window, as in a crash.
    }
    // The first form was destroyed without being closed. The confirmed host and interval must
    // still be read from the file, and the interval shows again in seconds as "2.5".
    FormWithDialogs next(path);
    EXPECT_EQ(next.form->findChild<PanelShape *>("PowerButton")->hint(), "Connect  to '127.0.0.1:35393' using a network connection");
    next.form->findChild<QAction *>("LoggingSettingsMenu")->trigger();
    EXPECT_EQ(next.loggerSettings.findChild<QLineEdit *>("LoggerIntervalEdit")->text(), "2.5");
}

TEST_F(ControlFormSettings, AFailedWriteOnConfirmIsReportedAndTheSettingsStayInUse)
{
    // A non-empty folder stands at the file's place, so the write on confirm fails.
    ASSERT_TRUE(QDir(dir.path()).mkpath("K472_settings.xml/kept"));
    FormWithDialogs program(path);
    program.chooseInterval("0.5");
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    // The message at confirm has no exit question, unlike the one at close. The dialog still
    // closes, and the 0.5 s interval stays in use when the dialog reopens.
    EXPECT_TRUE(asked[0].startsWith("SETTINGS NOT SAVED\n\n Cannot write " + QDir::toNativeSeparators(path) + ": "))
        << asked[0].toStdString();
    EXPECT_FALSE(program.loggerSettings.isVisible());
    program.form->findChild<QAction *>("LoggingSettingsMenu")->trigger();
    EXPECT_EQ(program.loggerSettings.findChild<QLineEdit *>("LoggerIntervalEdit")->text(), "0.5");
    EXPECT_TRUE(QFileInfo(dir.filePath("K472_settings.xml/kept")).isDir());
}

TEST_F(ControlFormSettings, HugeStoredWindowSizesAreKeptToTheScreen)
{
    SettingsValues saved = valuesWithPort("/dev/ttyS1");
    // A width and height at the int maximum, and a 40000x30000 graph, must both read back as the
    // 1920x1080 screen. The last flag, saved true, reads back false.
    saved.logger = {10, 10, 2147483647, 2147483647, true};
    saved.graph = {10, 10, 40000, 30000, true};
    ASSERT_EQ(saveSettings(path, saved, QDateTime::currentDateTime()), "");
    auto form = makeForm(path);
    EXPECT_EQ(form->loggerPlace(), (WindowPlace{10, 10, 1920, 1080, false}));
    EXPECT_EQ(form->graphPlace(), (WindowPlace{10, 10, 1920, 1080, false}));
}

// Settings files that cannot be used: the defaults or what can be read, a message naming the file
// and the reason at start, a question at close when the file cannot be written, no file lost.
struct BadFileCase {
    // The case name, used in failure messages and as the generated test name through CaseNamedBy.
    const char *what;
    // Creates the bad file, given the folder and the file path. It runs after any backup is
    // written.
    void (*arrange)(const QString &dir, const QString &path);
    // Writes a valid backup with port "/dev/backup" before arrange, so start-up can fall back to
    // it.
    bool goodBackup;
    // The case relies on permission bits. It is skipped when no unprivileged user is in effect,
    // because a privileged user can read and write regardless of those bits.
    bool needsPermissions;
    const char *port;   // what start-up restores; nullptr for the default
    const char *status; // the status line after start-up; "" for the connect prompt
    const char *reason; // in the message at start; "" for none
    bool askedAtClose;  // the file cannot be written
};

// The bytes of a file whatever its permissions (the owner may always change them).
QByteArray contentOf(const QString &path)
{
    // Only the owner read bit is added, and the exact permissions are restored afterwards. The
    // case's arrangement is then unchanged for the form and for the later comparison.
    const QFile::Permissions permissions = QFile::permissions(path);
    QFile::setPermissions(path, permissions | QFile::ReadOwner);
    const QByteArray bytes = fileBytes(path);
    QFile::setPermissions(path, permissions);
    return bytes;
}

// Lets gtest print a case by its name in failure output, instead of dumping the struct's bytes.
void PrintTo(const BadFileCase &c, std::ostream *os)
{
    *os << c.what;
}

class BadSettingsFiles : public ::testing::TestWithParam<BadFileCase> {};

// For each case, start-up must restore the expected port and status, print the reason, and leave
// the file unchanged. A close after a port change must ask only when the file cannot be written,
// naming the path and a reason. The backup must stay as it was. Either the file is unchanged or it
// holds the new port.
TEST_P(BadSettingsFiles, GiveWhatCanBeReadAndLoseNothing)
{
    const BadFileCase &c = GetParam();
    // Held for the whole test, so the form and the files see the dropped privileges.
    const Unprivileged user;
    if (c.needsPermissions && !user.effective())
        GTEST_SKIP() << "needs a user without privileges";
    QTemporaryDir dir;
    const QString path = dir.filePath("K472_settings.xml");
    const QString backup = dir.filePath("K472_settings.bak");
    if (c.goodBackup) {
        ASSERT_EQ(saveSettings(backup, valuesWithPort("/dev/backup"), QDateTime::currentDateTime()), "");
    }
    // Recorded before arrange, so the later check shows that neither start-up nor a successful
    // save copies a bad file over the backup.
    const QByteArray backupBytes = fileBytes(backup);
    c.arrange(dir.path(), path);
    const QByteArray fileBefore = contentOf(path);

    testing::internal::CaptureStderr();
    auto form = makeForm(path);
    const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
    // A null port in the table means the defaults, which are the program's default port.
    EXPECT_EQ(form->connectionSettings().strCOMPort, c.port ? QLatin1String(c.port) : ProgramInfo::DefaultComPort) << c.what;
    // An empty status in the table means the normal connect prompt. It is checked by its start
    // only, since the port named in it varies.
    if (*c.status) {
        EXPECT_EQ(statusText(*form), QLatin1String(c.status)) << c.what;
    } else {
        EXPECT_TRUE(statusText(*form).startsWith("Click 'connect'")) << c.what << ": " << statusText(*form).toStdString();
    }
    if (*c.reason) {
        EXPECT_TRUE(errors.contains("Cannot read the settings file " + QDir::toNativeSeparators(path) + ": " + c.reason))
            << c.what << ": " << errors.toStdString();
    }
    // Start-up must only read. contentOf also works for the case whose file has no permissions.
    EXPECT_EQ(contentOf(path), fileBefore) << c.what << ": reading changed the file";

    form->show();
    changeLink(*form, [&](ConnectionSettings &c) { c.strCOMPort = "/dev/new"; });
    if (c.askedAtClose)
        MessageBox::setNextAnswer(QMessageBox::Ok);
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 2000)) << c.what;
    const QStringList asked = MessageBox::takeAsked();
    EXPECT_EQ(asked.size(), c.askedAtClose ? 1 : 0) << c.what;
    if (c.askedAtClose && !asked.isEmpty()) {
        // Where, and why.
        const QString where = QDir::toNativeSeparators(path) + ": ";
        EXPECT_TRUE(asked[0].contains(where)) << c.what << ": " << asked[0].toStdString();
        // section takes the text after "path: ". It must not be blank, so the question says why
        // the write failed as well as where.
        EXPECT_FALSE(asked[0].section(where, 1).trimmed().isEmpty()) << c.what << ": " << asked[0].toStdString();
    }
    // Destroying the form before the file checks means anything it writes on destruction is
    // included.
    form.reset();

    EXPECT_EQ(fileBytes(backup), backupBytes) << c.what << ": the backup changed";
    // When the save failed, the old bytes must survive. Otherwise the parsed file must hold the
    // port set just before close.
    if (c.askedAtClose) {
        EXPECT_EQ(contentOf(path), fileBefore) << c.what << ": the file changed";
    } else {
        SettingsValues read;
        ASSERT_TRUE(applySettingsText(readSettingsFile(path).text, read, {1920, 1080, 708, 380})) << c.what;
        EXPECT_EQ(read.connection.strCOMPort, "/dev/new") << c.what;
    }
    // Gives the owner full rights on the folder again, so that QTemporaryDir can delete it after
    // the read-only folder case.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Seven cases. Only the folder and the two permission cases cannot be written at close. Only the
// read-only case restores its own port with no start-up message, because its file can still be
// read.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsFiles,
    ::testing::Values(
        BadFileCase{"empty", [](const QString &, const QString &p) { writeFileBytes(p, ""); }, true, false, "/dev/backup",
                    "Loaded settings from the backup - the settings file could not be read", "it is empty", false},
        BadFileCase{"odd number of bytes", [](const QString &, const QString &p) { writeFileBytes(p, QByteArray("\xFF\xFE<\0s", 5)); },
                    false, false, nullptr, "Failed to reload settings from last time", "it is damaged (an odd number of bytes)", false},
        BadFileCase{"UTF-8",
                    [](const QString &, const QString &p) {
                        // Readable text with the element the form looks for, but not UTF-16. The
                        // good backup is used instead.
                        writeFileBytes(p, "<settings><interface><strCOMPort>/dev/utf8</strCOMPort></interface></settings>");
                    },
                    true, false, "/dev/backup", "Loaded settings from the backup - the settings file could not be read",
                    "it is not UTF-16 text", false},
        BadFileCase{"10 MB of garbage", [](const QString &, const QString &p) { writeFileBytes(p, QByteArray(10 * 1024 * 1024, '\xA5')); },
                    false, false, nullptr, "Failed to reload settings from last time", "it is too large to be a settings file", false},
        BadFileCase{"a folder", [](const QString &, const QString &p) { QDir().mkpath(p + "/inside"); }, true, false, "/dev/backup",
                    "Loaded settings from the backup - the settings file could not be read", "it is a folder", true},
        BadFileCase{"unreadable",
                    [](const QString &, const QString &p) {
                        // A valid file with every permission removed, so opening it fails with the
                        // system's "Permission denied".
                        saveSettings(p, valuesWithPort("/dev/secret"), QDateTime::currentDateTime());
                        QFile::setPermissions(p, {});
                    },
                    false, true, nullptr, "Failed to reload settings from last time", "Permission denied", true},
        BadFileCase{"read-only file in a read-only folder",
                    [](const QString &d, const QString &p) {
                        // The file stays readable, so its port is restored without a message. The
                        // folder also loses write permission, so the save cannot create a new file
                        // there either.
                        saveSettings(p, valuesWithPort("/dev/readonly"), QDateTime::currentDateTime());
                        QFile::setPermissions(p, QFile::ReadOwner);
                        QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner);
                    },
                    false, true, "/dev/readonly", "", "", true}),
    CaseNamedBy<&BadFileCase::what>{});
