/*
 * Tests TControlForm on its own, with no meter attached. The fixture gives it a LogBook whose
 * clock is the test's `now` counter, and a shared HandOver. The test posts replies and command
 * results on the HandOver in place of the link thread, then calls UpdateTimerTimer to run one
 * display tick. Tests cover the start-up state, layout, connection states, the status line,
 * questions at exit, hover cues, and how readings and mode replies drive the display.
 * ControlFormCycleTest starts connected, so its tests only deliver replies and tick.
 */
#include "FormParts.h"
#include "QtPrinters.h"
#include "SettingsFiles.h"
#include "LogFiles.h"
#include "SimFixture.h"
#include "gui/ControlForm.h"
#include "logging/LogBook.h"
#include "gui/MessageBox.h"
#include "gui/PanelShape.h"
#include "gui/StatusBarStrip.h"
#include "common/ProgramInfo.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/SettingsForm.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets its own temporary settings path, which starts with no file. It also gets a log
// book and hand-over that the test controls directly.
class ControlFormTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString settingsPath = dir.filePath("K472_settings.xml");
    qint64 now = 0; // the run stopwatch, milliseconds
    // The book reads time from `now`. Adding 1000 before a reading therefore logs readings one
    // second apart without waiting.
    LogBook book{[this] { return now; }};
    // Passed to the form through options.handOver. The test posts replies on it and reads the
    // commands the form sends.
    std::shared_ptr<HandOver> link = std::make_shared<HandOver>();

    // Each call builds a new form on the same book, link and path. trace is passed through for the
    // debug trace test.
    std::unique_ptr<TControlForm> makeForm(bool trace = false)
    {
        ControlFormOptions options{settingsPath, trace, QSize(1920, 1080)};
        options.logBook = &book;
        options.handOver = link;
        return std::make_unique<TControlForm>(options);
    }

    // One poll cycle's main reply and the display tick that takes it.
    void deliverReading(TControlForm &form, const QString &reply = QStringLiteral("1.50000e+00 VDC"))
    {
        // The reply is posted before the tick, so that tick finds it.
        link->postMainReply(reply);
        form.UpdateTimerTimer();
    }

    // Connected as far as the window knows (the test plays the link thread), a run going with
    // that many readings logged a second apart.
    void startLogging(TControlForm &form, int readings)
    {
        // The order matters. The state must be Connected, and one reading locks the units, before
        // RunStop starts a run. That first reading is not logged, since count() equals `readings`
        // afterwards.
        form.SetConnectionState(Connected);
        deliverReading(form); // locks the units
        form.RunStopButtonClick();
        ASSERT_TRUE(book.running());
        for (int i = 0; i < readings; ++i) {
            now += 1000;
            deliverReading(form);
        }
        ASSERT_EQ(book.count(), readings);
    }

    // utf16File turns the text into the file form the form reads, so tests can write settings
    // documents as plain strings.
    void writeSettings(const QString &document) { ASSERT_TRUE(writeFileBytes(settingsPath, utf16File(document))); }

    // Gives the label's text colour as one 32-bit value, to compare with the constants in the
    // tests.
    static quint32 labelColor(const QLabel *label) { return label->palette().color(QPalette::WindowText).rgba(); }
};

} // namespace

// A missing file is not an error. The defaults are in use, and the prompt names the default port.
// The Disconnect menu, the panel keys and RunStop stay off until connected.
TEST_F(ControlFormTest, StartsDisconnectedWithoutASettingsFile)
{
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), "K472-PC Link v1.01");
    EXPECT_EQ(form->connectionState(), Disconnected);
    EXPECT_EQ(label(*form, "ConnectionStatus")->text(), "DISCONNECTED");
    EXPECT_EQ(labelColor(label(*form, "ConnectionStatus")), 0xFF666666u);
    EXPECT_EQ(shape(*form, "PowerButton")->fill(), 0x88004400u);
    EXPECT_TRUE(shape(*form, "PowerButton")->isEnabled());
    EXPECT_TRUE(action(*form, "ConnectMenu")->isEnabled());
    EXPECT_TRUE(action(*form, "SettingsMenu")->isEnabled());
    EXPECT_FALSE(action(*form, "DisconnectMenu")->isEnabled());
    EXPECT_EQ(form->connectionSettings().strCOMPort, ProgramInfo::DefaultComPort);
    EXPECT_EQ(form->connectionSettings().iTCPPort, 9221);
    EXPECT_EQ(form->logInterval(), 1000);
    EXPECT_EQ(statusText(*form), "Click 'connect' to connect using USB or RS232 on " + ProgramInfo::DefaultComPort);
    EXPECT_EQ(shape(*form, "PowerButton")->hint(), "Connect using USB or RS232 on " + ProgramInfo::DefaultComPort);
    EXPECT_EQ(label(*form, "CurrentReading")->text(), "--");
    EXPECT_EQ(label(*form, "SubReadingLabel")->text(), "--");
    EXPECT_EQ(shape(*form, "Bargraph")->width(), 0);
    EXPECT_FALSE(shape(*form, "VdcButton")->isEnabled());
    EXPECT_EQ(shape(*form, "VdcButton")->fill(), 0xFF707070u);
    EXPECT_FALSE(shape(*form, "RunStopButton")->isEnabled());
    EXPECT_EQ(label(*form, "RangeRdg")->text(), "");
    EXPECT_FALSE(part<QPlainTextEdit>(*form, "DebugMemo")->isVisible());
    EXPECT_EQ(form->loggerPlace().width, 0);
    EXPECT_FALSE(action(*form, "ExportSelMenu")->isVisible());
}

// The saved position becomes the window position. The logger place keeps its numbers, but its last
// flag, saved true, reads back false. The prompt names the network host and port, because the
// connection kind is Network even though a COM port is stored too.
TEST_F(ControlFormTest, StartsWithTheSavedSettings)
{
    SettingsValues saved;
    saved.connection.ConnectionKind = Network;
    saved.connection.strCOMPort = "/dev/ttyS3";
    saved.connection.strTCPHost = "127.0.0.1";
    saved.connection.iTCPPort = 5025;
    saved.logInterval = 500;
    saved.mainLeft = 120;
    saved.mainTop = 80;
    saved.logger = {900, 80, 440, 300, true};
    writeSettings(documentText(settingsLines(saved, QDateTime::currentDateTime())));

    auto form = makeForm();
    EXPECT_EQ(form->connectionSettings().ConnectionKind, Network);
    EXPECT_EQ(form->connectionSettings().strCOMPort, "/dev/ttyS3");
    EXPECT_EQ(form->connectionSettings().strTCPHost, "127.0.0.1");
    EXPECT_EQ(form->connectionSettings().iTCPPort, 5025);
    EXPECT_EQ(form->logInterval(), 500);
    EXPECT_EQ(form->pos(), QPoint(120, 80));
    EXPECT_EQ(form->loggerPlace(), (WindowPlace{900, 80, 440, 300, false}));
    EXPECT_EQ(statusText(*form), "Click 'connect' to connect  to '127.0.0.1:5025' using a network connection");
}

// A settings document without an interface element is refused, and so is a missing file. Neither
// refusal changes the default port.
TEST_F(ControlFormTest, LoadSettingsReportsAFileWithoutInterface)
{
    writeSettings("<?xml?>\r\n<settings>\r\n  <ControlForm><Left>5</Left></ControlForm>\r\n</settings>\r\n");
    auto form = makeForm();
    EXPECT_FALSE(form->LoadSettings(settingsPath));
    EXPECT_FALSE(form->LoadSettings(dir.filePath("missing.xml")));
    EXPECT_EQ(form->connectionSettings().strCOMPort, ProgramInfo::DefaultComPort);
}

// The window cannot be resized, and the 708x357 panel fills its bottom. Some keys lie outside the
// panel or under the status bar. The childAt check shows that a click at (550, 340) reaches the
// status bar and not the Null key.
TEST_F(ControlFormTest, ClientAreaIsFixedAndComponentsSitWhereTheyBelong)
{
    auto form = makeForm();
    EXPECT_EQ(part<QWidget>(*form, "Panel")->size(), QSize(708, 357));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(part<QWidget>(*form, "Panel")->y(), form->height() - 357);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(label(*form, "CurrentReading")->geometry(), QRect(180, 84, 253, 65));
    EXPECT_EQ(shape(*form, "VdcButton")->geometry(), QRect(144, 232, 49, 21));
    EXPECT_EQ(shape(*form, "RunStopButton")->geometry(), QRect(643, 277, 52, 24));
    EXPECT_EQ(shape(*form, "PowerButton")->geometry(), QRect(32, 129, 53, 28));
    EXPECT_EQ(shape(*form, "Hold_LED")->geometry(), QRect(475, 231, 17, 20));
    EXPECT_EQ(part<StatusBarStrip>(*form, "StatusBar")->geometry(), QRect(0, 333, 708, 24));
    EXPECT_EQ(part<StatusLabel>(*form, "Status")->geometry(), QRect(136, 0, 569, 25));
    EXPECT_EQ(label(*form, "CurrentReading")->font().family(), "Liberation Sans Narrow");
    EXPECT_EQ(label(*form, "CurrentReading")->font().pixelSize(), 70);

    // Shift lies below the client area; Null lies under the status bar.
    EXPECT_FALSE(part<QWidget>(*form, "Panel")->rect().intersects(shape(*form, "ShiftButton")->geometry()));
    EXPECT_TRUE(part<StatusBarStrip>(*form, "StatusBar")->geometry().contains(shape(*form, "NullButton")->geometry().topLeft()));
    QWidget *atNull = part<QWidget>(*form, "Panel")->childAt(550, 340);
    EXPECT_TRUE(atNull == part<StatusBarStrip>(*form, "StatusBar") || part<StatusBarStrip>(*form, "StatusBar")->isAncestorOf(atNull));
}

TEST_F(ControlFormTest, SetConnectionStateRefreshesIndicatorAndKeys)
{
    auto form = makeForm();
    // While connecting, every connection control and the settings menu are off, and the status
    // line is cleared.
    form->SetConnectionState(Connecting);
    EXPECT_EQ(label(*form, "ConnectionStatus")->text(), "Connecting...");
    EXPECT_EQ(statusText(*form), "");
    EXPECT_FALSE(shape(*form, "PowerButton")->isEnabled());
    EXPECT_FALSE(action(*form, "ConnectMenu")->isEnabled());
    EXPECT_FALSE(action(*form, "SettingsMenu")->isEnabled());
    EXPECT_FALSE(action(*form, "DisconnectMenu")->isEnabled());

    form->SetConnectionState(Connected);
    EXPECT_EQ(label(*form, "ConnectionStatus")->text(), "CONNECTED");
    EXPECT_EQ(labelColor(label(*form, "ConnectionStatus")), 0xFF00AA00u);
    // No connection attempt has identified a meter yet (the live tests show the identification here).
    EXPECT_TRUE(form->identification().isEmpty());
    // With no identification, the hint reads "Disconnect from  on" followed by the port. The test
    // builds the same text instead of writing it out.
    EXPECT_EQ(shape(*form, "PowerButton")->hint(), "Disconnect from " + form->identification() + " on " + ProgramInfo::DefaultComPort);
    EXPECT_TRUE(shape(*form, "PowerButton")->isEnabled());
    EXPECT_TRUE(action(*form, "DisconnectMenu")->isEnabled());
    EXPECT_TRUE(shape(*form, "VdcButton")->isEnabled());
    EXPECT_EQ(shape(*form, "VdcButton")->fill(), 0u);
    EXPECT_TRUE(action(*form, "DownloadLogMenu")->isEnabled());

    // The Hold state survives re-entering Connected, so its lamp stays lit.
    form->HoldButtonClick();
    form->SetConnectionState(Connected);
    EXPECT_EQ(shape(*form, "Hold_LED")->stroke(), 0xFFFF8800u);
    EXPECT_EQ(shape(*form, "Hold_LED")->accessibleName(), "Hold LED lit");

    form->ShowMainMode("VDC,10V,AUTO");
    EXPECT_EQ(shape(*form, "Vdc_LED")->stroke(), 0xFF00FF00u);
    EXPECT_EQ(shape(*form, "Vdc_LED")->accessibleName(), "Vdc LED lit");
    EXPECT_EQ(label(*form, "RangeRdg")->accessibleName(), "10V");

    label(*form, "CurrentReading")->setText("1.234");
    // For a state value with no name, the indicator and Disconnect menu behave as when connected.
    // The reading, the Hold lamp and the function keys are cleared as when disconnected.
    form->SetConnectionState(TConnectionState(9));
    EXPECT_EQ(form->connectionState(), 9);
    EXPECT_EQ(label(*form, "ConnectionStatus")->text(), "CONNECTED");
    EXPECT_TRUE(action(*form, "DisconnectMenu")->isEnabled());
    EXPECT_EQ(label(*form, "CurrentReading")->text(), "--");
    EXPECT_FALSE(lampLit(*form, "Hold_LED"));
    EXPECT_FALSE(shape(*form, "VdcButton")->isEnabled());

    form->SetConnectionState(Disconnected);
    EXPECT_EQ(shape(*form, "Vdc_LED")->stroke(), 0xFF004400u);
    EXPECT_FALSE(lampLit(*form, "Vdc_LED")); // no function
    EXPECT_EQ(label(*form, "AutoManLabel")->text(), "");
}

TEST_F(ControlFormTest, StatusLineShowsMessagesOnOneLineAndHints)
{
    auto form = makeForm();
    // Leading and trailing space is trimmed, and "\r\n" becomes two spaces. " Line one\r\nline
    // two\n" therefore shows as "Line one  line two".
    form->StatusMessage(" Line one\r\nline two\n");
    EXPECT_EQ(statusText(*form), "Line one  line two");
    EXPECT_EQ(part<StatusLabel>(*form, "Status")->accessibleName(), "Line one  line two");

    // A key's hint reaches the status line through Qt's status tip event, as on hover.
    QStatusTipEvent tip(shape(*form, "VdcButton")->hint());
    QApplication::sendEvent(shape(*form, "VdcButton"), &tip);
    EXPECT_EQ(statusText(*form), "Select Volts Vdc");
}

// A message that fits shows whole, with no tooltip. A longer one is elided in the middle with
// U+2026 to fit the label's width. The full text stays in statusText, the accessible name and the
// tooltip. Neither the label's geometry nor the window size changes.
TEST_F(ControlFormTest, ALongStatusMessageIsElidedInTheMiddleAndWholeInItsTooltip)
{
    auto form = makeForm();
    form->show();
    const QSize windowSize = form->size();
    const QPoint inside = part<StatusLabel>(*form, "Status")->rect().center();
    QHelpEvent shortAsk(QEvent::ToolTip, inside, part<StatusLabel>(*form, "Status")->mapToGlobal(inside));
    form->StatusMessage("Connected");
    QApplication::sendEvent(part<StatusLabel>(*form, "Status"), &shortAsk);
    EXPECT_EQ(part<StatusLabel>(*form, "Status")->shownText(), "Connected");
    EXPECT_FALSE(QToolTip::isVisible());

    const QString port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ123-if00-port0";
    const QString message = "Connection failed: Couldn't find or configure " + port + " - " + port;
    form->StatusMessage(message);
    EXPECT_EQ(statusText(*form), message);
    EXPECT_EQ(part<StatusLabel>(*form, "Status")->accessibleName(), message);
    const QString shown = part<StatusLabel>(*form, "Status")->shownText();
    EXPECT_TRUE(shown.startsWith("Connection failed: ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("-if00-port0")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(part<StatusLabel>(*form, "Status")->fontMetrics().horizontalAdvance(shown), part<StatusLabel>(*form, "Status")->width());
    EXPECT_EQ(part<StatusLabel>(*form, "Status")->geometry(), QRect(136, 0, 569, 25));
    EXPECT_EQ(form->size(), windowSize);

    QHelpEvent longAsk(QEvent::ToolTip, inside, part<StatusLabel>(*form, "Status")->mapToGlobal(inside));
    QApplication::sendEvent(part<StatusLabel>(*form, "Status"), &longAsk);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), message);
    QToolTip::hideText();
}

TEST_F(ControlFormTest, ExitAsksBeforeLosingALogAndSavesTheSettings)
{
    const QString running = "LOGGING IS RUNNING! EXIT ANYWAY?\n\n If you exit now, you will lose any data that has been "
                            "collected. Are you sure you want to exit?";
    const QString unsaved = "UNSAVED LOG DATA. EXIT ANYWAY?\n\n If you exit now, you will lose any unsaved log data that "
                            "has been collected. Are you sure you want to exit?";
    auto form = makeForm();
    form->show();
    startLogging(*form, 3);

    // Answers are used in the order queued. Cancel on the running-log question stops the close
    // there, so only one question is recorded.
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(MessageBox::takeAsked(), QStringList{running});

    // Ok on the first question leads to the unsaved-data question, and Cancel there also keeps the
    // window. No settings file is written on a cancelled close.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(MessageBox::takeAsked(), (QStringList{running, unsaved}));
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(book.running());
    EXPECT_FALSE(QFile::exists(settingsPath));

    changeLink(*form, [&](ConnectionSettings &c) { c.strCOMPort = "/dev/ttyACM0"; });
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The Exit menu asks the same two questions. With both answered Ok, the settings are saved
    // with the port changed just before.
    form->ExitMenuClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 2000));
    EXPECT_EQ(MessageBox::takeAsked().size(), 2);
    SettingsValues read;
    ASSERT_TRUE(applySettingsText(readSettingsFile(settingsPath).text, read, {1920, 1080, 708, 380}));
    EXPECT_EQ(read.connection.strCOMPort, "/dev/ttyACM0");
}

TEST_F(ControlFormTest, QuestionsDoNotBlockTheWindow)
{
    auto form = makeForm();
    form->show();
    startLogging(*form, 0);
    // The question is a window-modal box that is a child of the form. close() returns false
    // without waiting for an answer, and the click on Cancel decides later.
    EXPECT_FALSE(form->close()); // returns at once, with the question showing
    MessageBox::takeAsked();
    QMessageBox *box = form->findChild<QMessageBox *>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    box->button(QMessageBox::Cancel)->click();
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(book.running());
}

TEST_F(ControlFormTest, ExitWithoutALogToLoseAsksNothing)
{
    auto form = makeForm();
    form->show();
    LogStore three;
    for (int i = 1; i <= 3; ++i)
        three.appendRow(readingRow(i, i, 1.5, std::nullopt));
    // A held log that needs no saving raises no question at close. The settings file is still
    // written.
    holdLog(book, std::move(three), true); // exported, or imported and not added to
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 2000));
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    EXPECT_TRUE(QFile::exists(settingsPath));
}

TEST_F(ControlFormTest, MinMaxResetByDoubleClickAndZoomByClick)
{
    auto form = makeForm();
    form->show();
    form->SetConnectionState(Connected);
    // After this reading, 1 then 2 give the extremes 1 and 2.
    deliverReading(*form); // the first reading in new units starts the extremes afresh
    deliverReading(*form, "1.00000e+00 VDC");
    deliverReading(*form, "2.00000e+00 VDC");
    EXPECT_EQ(label(*form, "MinRdg")->text(), "1Vdc");
    EXPECT_EQ(label(*form, "MaxRdg")->text(), "2Vdc");
    // The minimum starts afresh with the next reading; the maximum stays.
    QTest::mouseDClick(label(*form, "MinRdg"), Qt::LeftButton);
    deliverReading(*form, "1.50000e+00 VDC");
    EXPECT_EQ(label(*form, "MinRdg")->text(), "1.5Vdc");
    EXPECT_EQ(label(*form, "MaxRdg")->text(), "2Vdc");
    QTest::mouseDClick(label(*form, "MaxRdg"), Qt::LeftButton);
    deliverReading(*form, "1.50000e+00 VDC");
    EXPECT_EQ(label(*form, "MaxRdg")->text(), "1.5Vdc");
    // A click on the bargraph zooms its scale in to the next digit.
    const QString scaleEnd = label(*form, "BarMaxLabel")->text();
    QTest::mouseClick(shape(*form, "BargraphBackground"), Qt::LeftButton);
    deliverReading(*form, "1.50000e+00 VDC");
    // The new scale shows only after the next reading, so one is delivered before the check.
    EXPECT_NE(label(*form, "BarMaxLabel")->text(), scaleEnd);
}

TEST_F(ControlFormTest, HoverCuesShowOnlyWithoutShiftOrSecondDisplay)
{
    auto form = makeForm();
    form->show();
    // Entering the key shows both cue lines, and leaving hides them. With Shift lit, entering
    // another key shows no cue.
    emit shape(*form, "VacVdc")->entered();
    EXPECT_TRUE(shape(*form, "VacVdcLine1")->isVisible());
    EXPECT_TRUE(shape(*form, "VacVdcLine2")->isVisible());
    emit shape(*form, "VacVdc")->left();
    EXPECT_FALSE(shape(*form, "VacVdcLine1")->isVisible());
    form->SetConnectionState(Connected);
    form->ShiftButtonClick();
    ASSERT_EQ(shape(*form, "ShiftButton")->fill(), PanelColors::ShiftOn);
    emit shape(*form, "IacIdc")->entered();
    EXPECT_FALSE(shape(*form, "IacIdcLine1")->isVisible());
}

TEST_F(ControlFormTest, DisabledKeysTakeNoPointerEnterOrLeave)
{
    auto form = makeForm();
    form->show();
    const QString prompt = statusText(*form);
    ASSERT_FALSE(shape(*form, "VacVdc")->isEnabled());
    // A disabled key ignores enter and leave events, leaving the prompt and the cue lines as they
    // were. Once connected, the same event shows the hint and the cue.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(shape(*form, "VacVdc"), &enter);
    EXPECT_EQ(statusText(*form), prompt);
    EXPECT_FALSE(shape(*form, "VacVdcLine1")->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(shape(*form, "VacVdc"), &leave);
    EXPECT_EQ(statusText(*form), prompt);

    form->SetConnectionState(Connected);
    ASSERT_TRUE(shape(*form, "VacVdc")->isEnabled());
    QApplication::sendEvent(shape(*form, "VacVdc"), &enter);
    EXPECT_EQ(statusText(*form), "Select Volts Vac+dc");
    EXPECT_TRUE(shape(*form, "VacVdcLine1")->isVisible());
}

TEST_F(ControlFormTest, ClosingTheMainWindowEndsTheProgramWhateverElseIsOpen)
{
    auto form = makeForm();
    TSettingsForm settings;
    TLoggerForm logger(form->loggerPlace());
    TGraphForm graph(form->graphPlace());
    TLoggerSettingsForm loggerSettings;
    form->attachWindows(&settings, &logger, &graph, &loggerSettings);
    form->show();
    form->SettingsMenuClick();
    form->LoggerShowLogActionExecute();
    form->LoggerShowGraphActionExecute();
    loggerSettings.show();
    ASSERT_TRUE(settings.isVisible());

    // The event loop ends once the main window has closed; the guard ends it otherwise.
    QTimer::singleShot(0, form.get(), &TControlForm::ExitMenuClick);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QApplication::exec(), 0);
    // Each of the other windows must have been hidden along with the main window.
    for (QWidget *window : std::initializer_list<QWidget *>{&settings, &logger, &graph, &loggerSettings})
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

TEST_F(ControlFormTest, SettingsDialogStaysAboveTheMainWindowBesideItsCorner)
{
    auto form = makeForm();
    TSettingsForm settings;
    form->attachWindows(&settings, nullptr, nullptr, nullptr);
    form->move(200, 150);
    form->show();
    // Shown twice, with the form moved in between. The dialog has no parent widget, but the form's
    // window is its transient parent. The dialog is placed 45 pixels right and down from the
    // form's position each time it is shown.
    for (int shown = 0; shown < 2; ++shown) {
        form->SettingsMenuClick();
        ASSERT_TRUE(settings.isVisible());
        ASSERT_TRUE(settings.windowHandle());
        EXPECT_EQ(settings.windowHandle()->transientParent(), form->windowHandle());
        EXPECT_EQ(settings.parent(), nullptr);
        EXPECT_EQ(settings.pos(), form->pos() + QPoint(45, 45));
        settings.CancelButton->click();
        form->move(260, 190);
    }
}

TEST_F(ControlFormTest, DisplayTimerRunsOnlyWhileConnected)
{
    auto form = makeForm();
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());
    form->SetConnectionState(Connecting);
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());
    form->SetConnectionState(Connected);
    // The timer is active only in the Connected state, ticking every 200 ms.
    EXPECT_TRUE(part<QTimer>(*form, "UpdateTimer")->isActive());
    EXPECT_EQ(part<QTimer>(*form, "UpdateTimer")->interval(), 200);
    form->SetConnectionState(Disconnecting);
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());
    form->SetConnectionState(Disconnected);
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());
}

TEST_F(ControlFormTest, DebugTraceKeepsItsLatestLines)
{
    auto form = makeForm(true);
    // 5000 lines are written, but at most 1000 blocks are kept, and the newest line is the last
    // one.
    for (int i = 0; i < 5000; ++i)
        form->WriteTrace(QStringLiteral("line %1").arg(i));
    EXPECT_LE(part<QPlainTextEdit>(*form, "DebugMemo")->blockCount(), 1000);
    EXPECT_TRUE(part<QPlainTextEdit>(*form, "DebugMemo")->toPlainText().endsWith("line 4999"));
}

// The window's side of the display cycle, with the test playing the poll loop.
class ControlFormCycleTest : public ControlFormTest {
protected:
    // Built when the fixture is constructed. SetUp then sets Connected, so each test starts where
    // replies are taken.
    std::unique_ptr<TControlForm> form = makeForm();

    void SetUp() override { form->SetConnectionState(Connected); }

    // The mode reply is optional and is posted after the main reply. Both are taken on the next
    // tick.
    void deliver(const QString &main, const QString &mode = {})
    {
        link->postMainReply(main);
        if (!mode.isEmpty())
            link->postModeReply(mode);
    }
};

TEST_F(ControlFormCycleTest, WaitMessageGoesWhenTheAnswerArrives)
{
    form->StatusMessage("Connected to ORVELTRON, K472, 0, 1.01 on 127.0.0.1:9221");
    form->QueueCommand("OHMS");
    // The command reaches the link on a tick, and the wait message shows after the second tick.
    // The result posted under the command's id clears the message on the following tick.
    form->UpdateTimerTimer();
    form->UpdateTimerTimer();
    EXPECT_EQ(statusText(*form), "Processing command... please wait");
    link->postResult(link->command()->id, "1");
    form->UpdateTimerTimer();
    EXPECT_EQ(statusText(*form), "");
    // Nothing is in flight any more: the next command goes to the poll loop at once.
    EXPECT_TRUE(form->QueueCommand("VDC"));
    form->UpdateTimerTimer();
    ASSERT_TRUE(link->command());
    EXPECT_EQ(link->command()->text, "VDC");
}

TEST_F(ControlFormCycleTest, FirstReadingLocksTheUnits)
{
    // The mode reply on the first reading is not treated as a change of function. The units lock
    // to Vdc from this reading.
    deliver("1.50000e+00 VDC", "VDC,10V,AUTO"); // the first mode of a connection is no change of function
    form->UpdateTimerTimer();
    EXPECT_EQ(label(*form, "UnitsLabel")->text(), "Vdc");
    // A reply without its units cannot be matched to the locked units. The reading and the units
    // both show "--".
    deliver("1.50000"); // cut on the line
    form->UpdateTimerTimer();
    EXPECT_EQ(label(*form, "CurrentReading")->text(), "--");
    EXPECT_EQ(label(*form, "UnitsLabel")->text(), "--");
}

// The meter's own knob turns to ohms; the mode poll shows it with the first reading in ohms, or one
// reading earlier.
class MetersOwnKnob : public ControlFormCycleTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(MetersOwnKnob, DisplayFollowsTheMeter)
{
    deliver("1.50000e+00 VDC", "VDC,10V,AUTO");
    form->UpdateTimerTimer();
    ASSERT_EQ(label(*form, "UnitsLabel")->text(), "Vdc");

    // The ohms mode arrives with either an ohms reading or the last volts reading. In both cases
    // the Ohms lamp lights and a reading shows.
    deliver(GetParam(), "OHMS,100OHM,AUTO");
    form->UpdateTimerTimer();
    EXPECT_EQ(shape(*form, "Ohms_LED")->stroke(), LedLit);
    EXPECT_NE(label(*form, "CurrentReading")->text(), "--");
    for (int i = 0; i < 2; ++i) {
        // From the next reading on, the display shows ohms in both instances.
        deliver("1.50000e+00 OHM");
        form->UpdateTimerTimer();
        EXPECT_EQ(label(*form, "CurrentReading")->text(), "1.50000");
        EXPECT_EQ(label(*form, "UnitsLabel")->text(), "OHM");
    }

    // Locked to ohms again: a reply in other units is a misaligned one.
    deliver("1.50000e+00 VDC");
    form->UpdateTimerTimer();
    EXPECT_EQ(label(*form, "CurrentReading")->text(), "--");
}

// Gives each instance a readable name in place of its index.
INSTANTIATE_TEST_SUITE_P(ModeWith, MetersOwnKnob, ::testing::Values("1.50000e+00 OHM", "1.50000e+00 VDC"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "FirstReadingInOhms" : "LastReadingInVolts");
                         });
