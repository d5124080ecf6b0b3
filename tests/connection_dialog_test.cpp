/*
 * Tests drive the connection settings dialog through its named child widgets as a user would:
 * clicking the kind of connection, typing into the host field and pressing OK, then reading what
 * the settingsChosen signal carried. The HostField fixture keeps one dialog with a signal spy on
 * it, so each confirmation tells whether the dialog took the input (one emission) or stayed open
 * with an error. The tests cover how host and port are split apart and shown again, where keyboard
 * focus starts, the tab order, mnemonics, the refusal of text that is no host, and the prompt the
 * control form shows after a network host is chosen.
 */
#include "QtPrinters.h"
#include "gui/ControlForm.h"
#include "gui/SettingsForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The connection dialog's host field: a host, host:port or [IPv6 address]:port; anything else is
// refused in the dialog itself.

namespace {

class HostField : public ::testing::Test {
protected:
    QWidget mainWindow;
    TSettingsForm dialog;
    // confirm clears the spy before each OK, so only that click's emission is counted.
    QSignalSpy chosen{&dialog, &TSettingsForm::settingsChosen};

    QLineEdit *host() { return dialog.findChild<QLineEdit *>("IPEdit"); }
    QLabel *error() { return dialog.findChild<QLabel *>("HostErrorLabel"); }

    void present(const ConnectionSettings &settings) { dialog.present(settings, mainWindow); }

    // OK with this host typed; the settings chosen, if the dialog took them.
    std::optional<ConnectionSettings> confirm(const QString &typed, bool network = true)
    {
        // The kind is chosen first because the host text is checked for either kind when it isn't
        // empty, as the serial test below shows.
        dialog.findChild<QRadioButton *>(network ? "NetworkRadioButton" : "COMRadioButton")->click();
        // Selecting all first makes the typed text replace the field's contents.
        host()->selectAll();
        QTest::keyClicks(host(), typed);
        // Typing an empty string types nothing and would leave the old host, so the field is
        // cleared instead.
        if (typed.isEmpty())
            host()->clear();
        chosen.clear();
        dialog.findChild<QPushButton *>("OKButton")->click();
        // Anything other than one emission means the dialog kept itself open; the first argument
        // of that emission is the chosen ConnectionSettings.
        if (chosen.size() != 1)
            return std::nullopt;
        return chosen[0][0].value<ConnectionSettings>();
    }
};

} // namespace

TEST_F(HostField, HostAndPortAreStoredApart)
{
    // Settings are kind, serial port, host and port; 9221 is the usual port, so the field shows
    // only the host.
    present({Network, "/dev/ttyS0", "meter.lab", 9221});
    EXPECT_EQ(host()->text(), "meter.lab");
    const std::optional<ConnectionSettings> v4 = confirm("127.0.0.1:35393");
    ASSERT_TRUE(v4);
    EXPECT_EQ(v4->strTCPHost, "127.0.0.1");
    EXPECT_EQ(v4->iTCPPort, 35393);
    EXPECT_FALSE(dialog.isVisible());

    present(*v4);
    // A port other than 9221 is shown after a colon, so the field reads back as it was typed.
    EXPECT_EQ(host()->text(), "127.0.0.1:35393"); // the port it uses, where it is not the usual one
    const std::optional<ConnectionSettings> v6 = confirm("[::1]:4000");
    ASSERT_TRUE(v6);
    // The brackets around an IPv6 address are not stored; they come back when the address is shown
    // with its port.
    EXPECT_EQ(v6->strTCPHost, "::1");
    EXPECT_EQ(v6->iTCPPort, 4000);
    present(*v6);
    EXPECT_EQ(host()->text(), "[::1]:4000");

    // A host without a port goes back to the usual one.
    const std::optional<ConnectionSettings> plain = confirm("meter.lab");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->strTCPHost, "meter.lab");
    EXPECT_EQ(plain->iTCPPort, 9221);
}

TEST_F(HostField, TheKeyboardStartsInTheFieldInUseAndTabGoesDownTheDialog)
{
    present({Network, "/dev/ttyS0", "meter.lab", 9221});
    EXPECT_EQ(dialog.focusWidget(), host());
    EXPECT_EQ(host()->selectedText(), "meter.lab"); // typing replaces it
    present({Serial, "/dev/ttyS0", "meter.lab", 9221});
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QComboBox *>("COMEdit"));

    QStringList order;
    QWidget *w = dialog.findChild<QRadioButton *>("COMRadioButton");
    // Walks the focus chain from the serial button, skipping widgets without Tab focus and those
    // that hand focus to a proxy, such as the combo box's inner line edit, until seven names are
    // collected.
    for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
        while (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    EXPECT_EQ(order,
              (QStringList{"COMRadioButton", "COMEdit", "NetworkRadioButton", "IPEdit", "ReconnectCheckBox", "OKButton", "CancelButton"}));
}

// Choosing a kind of connection by its letter goes on in its field: what the user types next
// replaces the field's text.
TEST_F(HostField, ChoosingAConnectionByItsLetterGoesOnInItsField)
{
    present({Serial, "/dev/ttyS0", "meter.lab", 9221});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Alt+N is the Network button's mnemonic; focus moves only after the button's press animation,
    // hence the wait of up to 2 s.
    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    // The letter presses the button as a click would, after its short press animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.focusWidget() == host(); }, 2000));
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("NetworkRadioButton")->isChecked());
    QTest::keyClicks(dialog.focusWidget(), "127.0.0.1:4000");
    EXPECT_EQ(host()->text(), "127.0.0.1:4000");
    // Alt+U goes back to the serial kind, and its port text comes selected so typing replaces it.
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.focusWidget() == dialog.findChild<QComboBox *>("COMEdit"); }, 2000));
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("COMRadioButton")->isChecked());
    EXPECT_EQ(dialog.findChild<QComboBox *>("COMEdit")->lineEdit()->selectedText(), "/dev/ttyS0");
}

TEST_F(HostField, WhatIsNoHostIsRefusedInTheDialog)
{
    present({Network, "/dev/ttyS0", "meter.lab", 9221});
    EXPECT_FALSE(error()->isVisible());
    const QSize size = dialog.size();
    // Four refusals: a second colon, a space inside the host, a port of 99999, above the TCP limit
    // of 65535, and nothing at all.
    for (const QString &typed : {QString("127.0.0.1:35393:9221"), QString("my meter"), QString("meter:99999"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_FALSE(confirm(typed));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(error()->isVisible());
        EXPECT_FALSE(error()->text().isEmpty());
        // The error label lies inside the dialog's rectangle, so it is not cut off.
        EXPECT_TRUE(dialog.rect().contains(error()->geometry())); // the dialog grew to show it
        EXPECT_EQ(host()->text(), typed);                         // kept for correcting
    }
    // The loop ended with the empty text, so the label holds the message for a missing host.
    EXPECT_EQ(error()->text(), "Type the meter's host name or address.");
    // Correcting it takes the message away.
    QTest::keyClicks(host(), "m");
    EXPECT_FALSE(error()->isVisible());
    // Hiding the message returns the dialog to the size it had before the first error.
    EXPECT_EQ(dialog.size(), size);
    EXPECT_TRUE(confirm("127.0.0.1:35393"));
}

TEST_F(HostField, TheSerialPortNeedsNoHostButATypedOneMustBeAHost)
{
    present({Serial, "/dev/ttyS0", "meter.lab", 9221});
    // With the serial kind an empty host is accepted and stored empty.
    const std::optional<ConnectionSettings> empty = confirm("", false);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ConnectionKind, Serial);
    EXPECT_EQ(empty->strTCPHost, "");
    present({Serial, "/dev/ttyS0", "meter.lab", 9221});
    // A host typed with a space is refused even for the serial kind.
    EXPECT_FALSE(confirm("a b", false));
    EXPECT_TRUE(error()->isVisible());
}

TEST(ConnectPrompt, ShowsTheHostAndPortAsTyped)
{
    QTemporaryDir dir;
    // The settings file lives in a temporary directory, so the test leaves no settings behind.
    TControlForm form{ControlFormOptions{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)}};
    TSettingsForm dialog;
    form.attachWindows(&dialog, nullptr, nullptr, nullptr);
    form.findChild<QAction *>("SettingsMenu")->trigger();
    dialog.findChild<QRadioButton *>("NetworkRadioButton")->click();
    dialog.findChild<QLineEdit *>("IPEdit")->setText("[::1]:35393");
    dialog.findChild<QPushButton *>("OKButton")->click();
    // The prompt's fixed start ends in a space and the network target begins with one, giving the
    // double space; the host keeps its brackets and port as typed.
    EXPECT_EQ(form.findChild<QLabel *>("Status")->text(), "Click 'connect' to connect  to '[::1]:35393' using a network connection");
}
