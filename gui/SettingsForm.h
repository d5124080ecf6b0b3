#pragma once

#include "common/ConnectionTypes.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The connection settings dialog: serial port or network host, and whether a lost link is tried
// again. Not modal. A window of its own, not a
// child of the main window: the window manager keeps it above the main window, and it keeps nothing
// running once the main window has closed.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    TSettingsForm();

    // Fills the dialog from the settings in force and shows it above the main window, centred over it.
    void present(const ConnectionSettings &settings, QWidget &mainWindow);

    QGroupBox *ConnectionSettingsGroup;
    QRadioButton *COMRadioButton;
    QRadioButton *NetworkRadioButton;
    QComboBox *COMEdit;
    QLineEdit *IPEdit;
    QCheckBox *ReconnectCheckBox;
    QPushButton *OKButton;
    QPushButton *CancelButton;

signals:
    // OK: serial when the serial button is selected, otherwise network; texts exactly as typed,
    // reconnection as ticked, the rest as presented.
    void settingsChosen(const ConnectionSettings &settings);

private:
    void OKButtonClick();
    void fill(const ConnectionSettings &settings);
    // Shows why the host field was refused; an empty text hides the message.
    void showHostError(const QString &error);

    QButtonGroup *kindGroup_;
    QLabel *hostError_;
    ConnectionSettings presented_;
};
