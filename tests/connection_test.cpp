/*
 * Tests connect a control form to a simulated meter over TCP or a pseudo-terminal and follow a
 * connection through its whole life: state changes, status text, the power key's hint, the poll
 * loop as seen in the simulator's trace, and how each way of failing or ending leaves the window.
 * The ConnectionTest fixture, built on FormWithSimulator, points the form's link at the simulator
 * through changeLink and waits with the event loop running, because the link works in its own
 * thread and reports back through events. Faults are set on the simulator before connecting or
 * while connected: silence, refused connections, dropped clients, a vanished serial device or
 * another identification. Two parameterised suites run every rejection and every way out of a live
 * connection through the same checks.
 */
#include "FormParts.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "acquisition/HandOver.h"
#include "gui/ControlForm.h"
#include "gui/MessageBox.h"
#include "gui/PanelShape.h"
#include "gui/SettingsForm.h"
#include "sim/Simulator.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "TestNames.h"

#include <gtest/gtest.h>

namespace {

class ConnectionTest : public FormWithSimulator<> {
protected:
    // The port always comes from the simulator; the host can be overridden, and an empty host
    // tests the missing-host failure.
    void useNetwork(const QString &host = QStringLiteral("127.0.0.1"))
    {
        changeLink(*form, [&](ConnectionSettings &c) {
            c.ConnectionKind = Network;
            c.strTCPHost = host;
            c.iTCPPort = sim->tcpPort();
        });
    }

    void useSerial()
    {
        changeLink(*form, [&](ConnectionSettings &c) {
            c.ConnectionKind = Serial;
            // The simulator's pseudo-terminal stands in the place of the serial port.
            c.strCOMPort = sim->ptyPath();
        });
    }

    bool waitForState(TConnectionState state, int ms = 5000)
    {
        // qWaitFor keeps processing events between checks, so the form can receive the link's
        // state changes.
        return QTest::qWaitFor([&] { return form->connectionState() == state; }, ms);
    }

    // The attempt has ended and its link thread has gone.
    bool waitForDisconnected(int ms = 6000)
    {
        // The state alone is not enough: the form can report Disconnected while the link thread is
        // still ending.
        return QTest::qWaitFor([&] { return form->connectionState() == Disconnected && !linkThreadRunning(*form); }, ms);
    }

    QString where() const { return "127.0.0.1:" + QString::number(sim->tcpPort()); }

    // Waits, with the window running, until the simulator's trace passes the test.
    bool traceShows(const std::function<bool(const QStringList &)> &test, int ms)
    {
        // The trace lines are the commands the simulator has received, in order.
        return QTest::qWaitFor([&] { return test(sim->trace().lines()); }, ms);
    }
};

} // namespace

TEST_F(ConnectionTest, NetworkConnectPollsAndDisconnects)
{
    useNetwork();
    form->PowerButtonClick();
    // The state turns to Connecting within the click itself, before any reply arrives.
    EXPECT_EQ(form->connectionState(), Connecting);
    EXPECT_EQ(statusText(*form), "Attempting connection to " + where());
    EXPECT_FALSE(shape(*form, "PowerButton")->isEnabled());
    ASSERT_TRUE(waitForState(Connected));
    EXPECT_EQ(statusText(*form), "Connected to ORVELTRON, K472, 0, 1.01 on " + where());
    EXPECT_EQ(form->identification(), "ORVELTRON, K472, 0, 1.01");
    EXPECT_EQ(shape(*form, "PowerButton")->hint(), "Disconnect from ORVELTRON, K472, 0, 1.01 on " + where());
    EXPECT_TRUE(shape(*form, "VdcButton")->isEnabled());

    // The poll loop runs: readings, second readings and the mode, over and over.
    ASSERT_TRUE(traceShows([](const QStringList &l) { return l.count("MODE?") >= 3; }, 3000));
    const QStringList lines = sim->trace().lines();
    // The identification query comes first, then one round of the poll loop: reading, second
    // reading, mode.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"*idn?", "READ?", "READ2?", "MODE?"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(*form, "CurrentReading")->text() == "1.50000" && lampLit(*form, "Vdc_LED"); }, 2000));
    EXPECT_TRUE(part<QTimer>(*form, "UpdateTimer")->isActive());

    form->DisconnectMenuClick();
    EXPECT_EQ(form->connectionState(), Disconnecting);
    EXPECT_EQ(label(*form, "ConnectionStatus")->text(), "Disconnecting...");
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(waitForDisconnected());
    // Disconnecting takes at least 900 ms here, measured from the menu click to the thread being
    // gone.
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_EQ(statusText(*form), "");
    EXPECT_TRUE(shape(*form, "PowerButton")->isEnabled());
    // The displayed reading is reset to "--" once the link is closed.
    EXPECT_EQ(label(*form, "CurrentReading")->text(), "--");
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());
}

TEST_F(ConnectionTest, SerialConnectNamesThePort)
{
    useSerial();
    form->ConnectMenuClick();
    EXPECT_EQ(statusText(*form), "Attempting a connection on " + sim->ptyPath());
    ASSERT_TRUE(waitForState(Connected));
    EXPECT_EQ(statusText(*form), "Connected to ORVELTRON, K472, 0, 1.01 on " + sim->ptyPath());
    form->Disconnect();
    EXPECT_TRUE(waitForDisconnected());
}

struct Rejection {
    int kind;
    const char *idn; // nullptr: the meter stays silent
    const char *message;
};

class ConnectionRejected : public ConnectionTest, public ::testing::WithParamInterface<Rejection> {};

TEST_P(ConnectionRejected, EndsDisconnectedWithTheReason)
{
    const Rejection &r = GetParam();
    MeterSettings meter;
    // Without an identification the simulator leaves one query unanswered; the settings are set
    // either way so each case starts from defaults.
    if (r.idn)
        meter.idn = QLatin1String(r.idn);
    else
        sim->faults().silence(1);
    sim->meter().setSettings(meter);
    // The conditional expression only picks which link to set up.
    r.kind == Network ? useNetwork() : useSerial();
    form->Connect();
    ASSERT_TRUE(waitForDisconnected(8000));
    EXPECT_EQ(statusText(*form), r.message);
    EXPECT_TRUE(shape(*form, "PowerButton")->isEnabled());
    EXPECT_TRUE(action(*form, "ConnectMenu")->isEnabled());
    // The identification keeps what the meter answered even when that device is refused.
    EXPECT_EQ(form->identification(), r.idn ? r.idn : "");
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());
}

// The lowercase identification is refused, so the match is case-sensitive; network and serial
// failures are worded differently.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionRejected,
                         ::testing::Values(Rejection{Network, "ACME, DMM9, 1", "Supported device not found. ACME, DMM9, 1"},
                                           Rejection{Network, "orveltron, k472, 1", "Supported device not found. orveltron, k472, 1"},
                                           Rejection{Network, nullptr, "The device didn't respond to a request for ID"},
                                           Rejection{Serial, "ACME, DMM9, 1", "Supported device not found or comms error: ACME, DMM9, 1"},
                                           Rejection{Serial, nullptr, "Device didn't respond to request for ID - is it connected?"}),
                         [](const ::testing::TestParamInfo<Rejection> &info) {
                             // Builds names such as "Serial_silent" from the kind and the
                             // identification, with every run of other characters made one
                             // underscore.
                             return caseName(std::string(info.param.kind == Network ? "Network " : "Serial ")
                                             + (info.param.idn ? info.param.idn : "silent"));
                         });

TEST_F(ConnectionTest, IdentificationInsideOtherTextIsAccepted)
{
    // The expected model is found inside a longer identification, and that is enough to connect.
    sim->meter().setSettings({QStringLiteral("Model: ORVELTRON, K472 rev B"), 0, 0});
    useNetwork();
    form->Connect();
    EXPECT_TRUE(waitForState(Connected));
}

TEST_F(ConnectionTest, NetworkFailuresToConnect)
{
    useNetwork(QString());
    form->Connect();
    ASSERT_TRUE(waitForDisconnected());
    EXPECT_EQ(statusText(*form), "Connection failed: A Host is required");

    useNetwork();
    // Refusal lasts until the fixture's next setup or an explicit reset, so this attempt fails at
    // the socket.
    sim->refuseConnections(true);
    form->Connect();
    ASSERT_TRUE(waitForDisconnected());
    EXPECT_EQ(statusText(*form), "Connection failed: Connection refused");
    EXPECT_TRUE(shape(*form, "PowerButton")->isEnabled());
}

TEST_F(ConnectionTest, SerialPortThatCannotBeOpened)
{
    changeLink(*form, [&](ConnectionSettings &c) {
        c.ConnectionKind = Serial;
        // The file is never created in the fixture's temporary directory, so opening the port
        // fails with "No such file or directory".
        c.strCOMPort = dir.filePath("absent");
    });
    form->Connect();
    ASSERT_TRUE(waitForDisconnected());
    EXPECT_EQ(statusText(*form),
              "Connection failed: Couldn't find or configure " + dir.filePath("absent") + " - No such file or directory");
}

TEST_F(ConnectionTest, UndefinedConnectionKindReturnsToDisconnected)
{
    // Kind 7 matches no connection; Connect stays Disconnected at once, without starting a link
    // thread or the update timer.
    changeLink(*form, [&](ConnectionSettings &c) { c.ConnectionKind = 7; });
    form->Connect();
    EXPECT_EQ(form->connectionState(), Disconnected);
    EXPECT_EQ(statusText(*form), "Undefined connection!");
    EXPECT_TRUE(shape(*form, "PowerButton")->isEnabled());
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());
}

TEST_F(ConnectionTest, LinkRecoveryKeepsTheConnectionOrGivesUp)
{
    useNetwork();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    // One dropped client is recovered in place: the state stays Connected while the status reports
    // no response, and a READ? traced afterwards shows polling resumed.
    sim->dropClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusText(*form) == "No response from interface..."; }, 3000));
    EXPECT_EQ(form->connectionState(), Connected);
    sim->clearTrace();
    ASSERT_TRUE(traceShows([](const QStringList &l) { return l.contains("READ?"); }, 3000));

    // With new connections refused, the reconnection fails and the connection ends with the
    // refusal in its status.
    sim->refuseConnections(true);
    sim->dropClient();
    ASSERT_TRUE(waitForDisconnected(10000));
    EXPECT_EQ(statusText(*form), "Connection failed - couldn't reconnect: Connection refused");
}

TEST_F(ConnectionTest, SerialDeviceVanishingWhileConnected)
{
    useSerial();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    // The device disappears while connected, ending the connection with the same message as a port
    // that can't be opened.
    sim->vanishSerial();
    ASSERT_TRUE(waitForDisconnected());
    EXPECT_EQ(statusText(*form), "Connection failed: Couldn't find or configure " + sim->ptyPath());
}

// Each way a live connection can end, with the panel latched: shift or the second display, hold,
// a logging run and a command waiting.
struct WayOut {
    const char *name;
    int kind;
    // Performs one way of ending the live connection, on the form or on the simulator.
    std::function<void(TControlForm &, Simulator &)> end;

    // Lets gtest print a parameter by its name in failure messages.
    friend void PrintTo(const WayOut &way, std::ostream *os) { *os << way.name; }
};

class PanelResetOnEveryWayOut : public ConnectionTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(PanelResetOnEveryWayOut, NextConnectionFindsAFreshPanel)
{
    GetParam().kind == Network ? useNetwork() : useSerial();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    // Latches every part of the panel: the second display puts the link in secondary mode, hold
    // lights its lamp, a logging run starts and a command is queued.
    form->Function2ButtonClick();
    form->HoldButtonClick();
    ASSERT_TRUE(link->secondaryMode);
    ASSERT_TRUE(lampLit(*form, "Hold_LED"));
    // MODE2? in the trace shows the poll loop is asking the second display's mode.
    ASSERT_TRUE(traceShows([](const QStringList &l) { return l.contains("MODE2?"); }, 3000));
    form->RunStopButtonClick();
    ASSERT_TRUE(book.running());
    form->QueueCommand("VDC");

    GetParam().end(*form, *sim);
    ASSERT_TRUE(waitForDisconnected(10000));
    EXPECT_FALSE(link->secondaryMode);
    EXPECT_FALSE(lampLit(*form, "Hold_LED"));
    EXPECT_NE(shape(*form, "ShiftButton")->fill(), PanelColors::ShiftOn);
    EXPECT_FALSE(book.running());
    EXPECT_EQ(shape(*form, "Function2Button")->fill(), 0xFFB6B6B6u); // unavailable, not latched
    EXPECT_FALSE(link->command());                                   // nothing waits for the poll loop
    EXPECT_FALSE(part<QTimer>(*form, "UpdateTimer")->isActive());

    // The next connection polls the main display's mode and sends nothing left over.
    sim->refuseConnections(false);
    // Only the vanishing serial device removed the port, so it is restored before reconnecting.
    if (!sim->serialPresent()) {
        ASSERT_TRUE(sim->restoreSerial());
    }
    sim->clearTrace();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    // Two rounds of MODE? with no MODE2? show the main display is polled; no "VDC;*OPC?" shows the
    // queued command was dropped with the old connection.
    ASSERT_TRUE(traceShows([](const QStringList &l) { return l.count("MODE?") >= 2; }, 3000));
    EXPECT_FALSE(sim->trace().lines().contains("MODE2?"));
    EXPECT_FALSE(sim->trace().lines().contains("VDC;*OPC?"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PanelResetOnEveryWayOut,
    ::testing::Values(WayOut{"DisconnectMenu", Network, [](TControlForm &form, Simulator &) { form.DisconnectMenuClick(); }},
                      WayOut{"WindowCloses", Network, [](TControlForm &form, Simulator &) { form.FormClose(); }},
                      WayOut{"LinkGivenUp", Network,
                             [](TControlForm &, Simulator &sim) {
                                 // Refusing before dropping the client makes the link's
                                 // reconnection fail, so it gives up.
                                 sim.refuseConnections(true);
                                 sim.dropClient();
                             }},
                      WayOut{"SerialDeviceVanishes", Serial, [](TControlForm &, Simulator &sim) { sim.vanishSerial(); }}),
    [](const ::testing::TestParamInfo<WayOut> &info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, DisconnectWhileAnExchangeWaitsDoesNotWaitForItsTimeout)
{
    useSerial();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    // Silences the next thousand exchanges, so the link is waiting for a reply when Disconnect
    // comes.
    sim->faults().silence(1000);
    sim->clearTrace();
    // Waits for any command in the trace, proving an exchange has started and is unanswered.
    ASSERT_TRUE(traceShows([](const QStringList &l) { return !l.isEmpty(); }, 3000));
    QElapsedTimer timer;
    timer.start();
    form->Disconnect();
    ASSERT_TRUE(waitForDisconnected());
    EXPECT_LT(timer.elapsed(), 2000); // the pauses of the disconnection, not the 3 s reply wait
    // Disconnection must not end with the status of an updater thread that was cut off.
    EXPECT_NE(statusText(*form), "Updater terminated");
}

TEST_F(ConnectionTest, PowerKeyAsksBeforeStoppingALoggingRun)
{
    useNetwork();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    form->RunStopButtonClick();
    ASSERT_TRUE(book.running());
    // The next message box returns Cancel without being shown, and takeAsked gives back the
    // questions that were asked.
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    form->PowerButtonClick();
    // Lets the events of the click run, since the question and its outcome follow it.
    QTest::qWait(100);
    EXPECT_EQ(MessageBox::takeAsked(),
              QStringList{"LOGGING IS RUNNING! DISCONNECT ANYWAY?\n\n If you disconnect now, logging will stop. Do you want to continue?"});
    EXPECT_EQ(form->connectionState(), Connected);
    EXPECT_TRUE(book.running());

    MessageBox::setNextAnswer(QMessageBox::Ok);
    form->PowerButtonClick();
    ASSERT_TRUE(waitForDisconnected());
    EXPECT_FALSE(book.running());
}

TEST_F(ConnectionTest, ConnectionKeepsItsSettingsWhenTheyChange)
{
    useNetwork();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    TSettingsForm dialog;
    form->attachWindows(&dialog, nullptr, nullptr, nullptr);
    form->SettingsMenuClick();
    dialog.COMRadioButton->setChecked(true);
    dialog.COMEdit->setEditText(dir.filePath("elsewhere"));
    dialog.OKButton->click();
    // The settings change at once, yet polling goes on with the link already open.
    ASSERT_EQ(form->connectionSettings().strCOMPort, dir.filePath("elsewhere"));
    sim->clearTrace();
    ASSERT_TRUE(traceShows([](const QStringList &l) { return l.count("READ?") >= 2; }, 3000));
    EXPECT_EQ(form->connectionState(), Connected);
    // The power key describes the link in use until it closes.
    form->SetConnectionState(Connected);
    EXPECT_EQ(shape(*form, "PowerButton")->hint(), "Disconnect from " + form->identification() + " on " + where());
    form->Disconnect();
    ASSERT_TRUE(waitForDisconnected());
    // Only after disconnecting does the hint describe the new serial settings.
    EXPECT_EQ(shape(*form, "PowerButton")->hint(), "Connect using USB or RS232 on " + dir.filePath("elsewhere"));
}

TEST_F(ConnectionTest, ReconnectRightAfterDisconnecting)
{
    useNetwork();
    form->Connect();
    ASSERT_TRUE(waitForState(Connected));
    form->Disconnect();
    // Waits only for the state, not for the link thread, so the next Connect overlaps its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Disconnected; }, 3000));
    form->Connect(); // the previous link thread may still be ending
    EXPECT_TRUE(waitForState(Connected));
}

TEST_F(ConnectionTest, SettingsDialogEditsTheConnection)
{
    TSettingsForm dialog;
    form->attachWindows(&dialog, nullptr, nullptr, nullptr);
    useNetwork("127.0.0.1");
    form->SettingsMenuClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.NetworkRadioButton->isChecked());
    EXPECT_EQ(dialog.IPEdit->text(), "127.0.0.1:" + QString::number(sim->tcpPort())); // not the usual port: shown

    dialog.IPEdit->setText("typed.example");
    // Cancel discards the typed host and leaves the settings as they were.
    dialog.CancelButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(form->connectionSettings().strTCPHost, "127.0.0.1");

    form->SettingsMenuClick();
    dialog.COMRadioButton->setChecked(true);
    dialog.COMEdit->setEditText("7");
    dialog.OKButton->click();
    EXPECT_EQ(form->connectionSettings().ConnectionKind, Serial);
    EXPECT_EQ(form->connectionSettings().strCOMPort, "7");
    EXPECT_EQ(shape(*form, "PowerButton")->hint(), "Connect using USB or RS232 on 7");
    // The serial target begins with "using", so this prompt has a single space.
    EXPECT_EQ(statusText(*form), "Click 'connect' to connect using USB or RS232 on 7");

    // Kind 3 is neither Serial nor Network, so the dialog opens with neither button checked.
    changeLink(*form, [&](ConnectionSettings &c) { c.ConnectionKind = 3; });
    form->SettingsMenuClick();
    EXPECT_FALSE(dialog.COMRadioButton->isChecked());
    EXPECT_FALSE(dialog.NetworkRadioButton->isChecked());
    // Without a host, the network connection is refused in the dialog.
    dialog.IPEdit->setText("");
    dialog.OKButton->click();
    EXPECT_TRUE(dialog.isVisible());
    // The refused attempt leaves the settings unchanged.
    EXPECT_EQ(form->connectionSettings().ConnectionKind, 3);
    dialog.IPEdit->setText("meter.example");
    dialog.OKButton->click();
    EXPECT_FALSE(dialog.isVisible());
    // Accepting a host without a checked kind sets the connection to Network, and the port falls
    // back to 9221 since none was typed.
    EXPECT_EQ(form->connectionSettings().ConnectionKind, Network);
    EXPECT_EQ(form->connectionSettings().strTCPHost, "meter.example");
    EXPECT_EQ(form->connectionSettings().iTCPPort, 9221);
}
