/*
 * Tests how serial ports are offered in the connection settings. stablePortLinks reads a by-id
 * folder into a map from device path to link. serialPortChoices combines port records with that
 * map to give each entry's shown text and the port it stands for. FakeDevices builds a temporary
 * device folder out of empty files and links, so the link reading runs on any machine. The dialog
 * tests fill the port box by hand and read the chosen port from the settingsChosen signal that the
 * OK button sends.
 */
#include "QtPrinters.h"
#include "settings/SerialPortChoices.h"
#include "gui/SettingsForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Lets GoogleTest print a choice as its text and port when a list comparison fails, instead of as
// raw bytes.
inline void PrintTo(const SerialPortChoice &c, std::ostream *os)
{
    *os << "{\"" << c.text.toStdString() << "\", \"" << c.port.toStdString() << "\"}";
}

namespace {

// A device folder as udev makes it: dev/ttyUSB0, dev/ttyACM0, dev/ttyS0 and dev/serial/by-id with a
// relative link (as udev writes them), an absolute link, a second link to one device and a plain file.
struct FakeDevices {
    // QTemporaryDir removes the folder and everything made in it when the struct is destroyed.
    QTemporaryDir dir;
    // Members are initialised in declaration order, so every path below is built after dir exists
    // and from its path.
    QString dev = dir.filePath("dev");
    QString byId = dir.filePath("dev/serial/by-id");
    QString usb = dev + "/ttyUSB0";
    QString acm = dev + "/ttyACM0";
    QString legacy = dev + "/ttyS0";
    QString usbLink = byId + "/usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0";
    QString acmLink = byId + "/usb-ORVELTRON_K472_0042-if00";

    FakeDevices()
    {
        // mkpath also creates dev and dev/serial on the way down.
        QDir().mkpath(byId);
        for (const QString &device : {usb, acm, legacy}) {
            // Opening for writing creates an empty file at each device path.
            QFile f(device);
            f.open(QIODevice::WriteOnly);
        }
        // A relative target is resolved from the by-id folder, so two levels up leads to
        // dev/ttyUSB0.
        QFile::link("../../ttyUSB0", usbLink);
        QFile::link(acm, acmLink);
        // A second name for ttyUSB0; the map must still hold one link for that device, and the
        // test expects it to be usbLink.
        QFile::link("../../ttyUSB0", byId + "/usb-zz-second-name-if00-port0");
        // A plain file in the by-id folder, which the test expects to be left out of the map.
        QFile f(byId + "/README");
        f.open(QIODevice::WriteOnly);
    }
};

} // namespace

TEST(SerialPortChoices, StableLinksAreReadByTheDeviceTheyPointTo)
{
    FakeDevices fake;
    // Keys are the device paths the links resolve to, and values are the link paths.
    const QMap<QString, QString> links = stablePortLinks(fake.byId);
    EXPECT_EQ(links, (QMap<QString, QString>{{fake.usb, fake.usbLink}, {fake.acm, fake.acmLink}}));
    // A missing folder gives an empty map, not a failure.
    EXPECT_TRUE(stablePortLinks(fake.dir.filePath("no-such-folder")).isEmpty());
}

TEST(SerialPortChoices, AdaptersAreOfferedFirstByTheirStableNameWithWhatIsKnownOfThem)
{
    FakeDevices fake;
    const QList<SerialPortRecord> ports = {
        {"ttyS0", fake.legacy, "", "", ""},
        {"ttyUSB0", fake.usb, "FT232R USB UART", "FTDI", "A9XYZ"},
        {"ttyACM0", fake.acm, "K472", "ORVELTRON", ""},
    };
    // Ports with a link come first even though ttyS0 is listed first. Each is shown as the link,
    // then the device name and the known details in brackets. Empty details are dropped, as the
    // ACM entry without a serial shows. ttyS0 has no link and keeps its device path.
    const QList<SerialPortChoice> expected = {
        {fake.usbLink + "  (ttyUSB0, FT232R USB UART, FTDI, serial A9XYZ)", fake.usbLink},
        {fake.acmLink + "  (ttyACM0, K472, ORVELTRON)", fake.acmLink},
        {fake.legacy, fake.legacy},
    };
    EXPECT_EQ(serialPortChoices(ports, stablePortLinks(fake.byId)), expected);

    // Without the folder every port keeps its device name.
    EXPECT_EQ(serialPortChoices({ports[1]}, {}),
              (QList<SerialPortChoice>{{fake.usb + "  (FT232R USB UART, FTDI, serial A9XYZ)", fake.usb}}));
}

class SettingsFormPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port given, /dev/ttyUSB7, is not among the entries added next, so it only exists as
        // edit text.
        dialog.present(ConnectionSettings{Serial, "/dev/ttyUSB7", "127.0.0.1", 9221}, mainWindow);
        dialog.COMEdit->clear();
        dialog.COMEdit->addItem("/dev/serial/by-id/usb-FTDI_A9-if00-port0  (ttyUSB0, FT232R USB UART, FTDI)",
                                "/dev/serial/by-id/usb-FTDI_A9-if00-port0");
        // Clearing the box also cleared the edit text, so the typed port is set again.
        dialog.COMEdit->setEditText("/dev/ttyUSB7");
    }

    QString chosenPort()
    {
        // The spy must exist before the click. Anything other than exactly one emission yields
        // "(none)", so the test fails with readable text.
        QSignalSpy chosen(&dialog, &TSettingsForm::settingsChosen);
        dialog.OKButton->click();
        return chosen.size() == 1 ? chosen[0][0].value<ConnectionSettings>().strCOMPort : QString("(none)");
    }

    QWidget mainWindow;
    TSettingsForm dialog;
};

TEST_F(SettingsFormPorts, ChoosingAnEntryPutsJustThePortInTheSettings)
{
    dialog.COMEdit->setCurrentIndex(0);
    // activated is sent only for user choices, not by setCurrentIndex, so it is emitted by hand to
    // act like a pick from the list.
    emit dialog.COMEdit->activated(0);
    EXPECT_EQ(chosenPort(), "/dev/serial/by-id/usb-FTDI_A9-if00-port0");
}

TEST_F(SettingsFormPorts, TypedNameIsKeptExactlyAsTyped)
{
    // A typed beginning of an entry is not completed to the entry's description (completion needs focus).
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.COMEdit->lineEdit()->setFocus();
    ASSERT_TRUE(dialog.COMEdit->lineEdit()->hasFocus());
    dialog.COMEdit->lineEdit()->clear();
    // keyClicks types one character at a time, which is how a prefix of an entry would reach
    // completion.
    QTest::keyClicks(dialog.COMEdit->lineEdit(), "/dev/se");
    EXPECT_EQ(chosenPort(), "/dev/se");

    // Spaces around the name are expected to survive, so no trimming happens between the box and
    // the settings.
    dialog.COMEdit->setEditText(" ttyUSB3 ");
    EXPECT_EQ(chosenPort(), " ttyUSB3 ");
}

TEST_F(SettingsFormPorts, TheTooltipShowsThePortNameWhole)
{
    // The trailing space is part of the expected hint; the port follows on its own line.
    const QString hint = "The number of the COM port to use ";
    EXPECT_EQ(dialog.COMEdit->toolTip(), hint + "\n/dev/ttyUSB7");
    dialog.COMEdit->setCurrentIndex(0);
    emit dialog.COMEdit->activated(0);
    EXPECT_EQ(dialog.COMEdit->toolTip(), hint + "\n/dev/serial/by-id/usb-FTDI_A9-if00-port0");
    // An empty port leaves the hint alone, with no newline after it.
    dialog.COMEdit->setEditText("");
    EXPECT_EQ(dialog.COMEdit->toolTip(), hint);
    EXPECT_EQ(dialog.COMEdit->statusTip(), hint);
}
