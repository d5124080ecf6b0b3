#pragma once

#include "common/ConnectionTypes.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The connection settings dialog: serial port or network host. Not modal.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    TSettingsForm();

    // Fills the dialog from the settings in force and shows it at the given place.
    void present(const ConnectionSettings &settings, const QPoint &at);

    QGroupBox *ConnectionSettingsGroup;
    QRadioButton *COMRadioButton;
    QRadioButton *NetworkRadioButton;
    QComboBox *COMEdit;
    QLineEdit *IPEdit;
    QPushButton *OKButton;
    QPushButton *CancelButton;

signals:
    // OK: serial when the serial button is selected, otherwise network; texts exactly as typed,
    // the rest as presented.
    void settingsChosen(const ConnectionSettings &settings);

private:
    void OKButtonClick();
    void fill(const ConnectionSettings &settings);

    QButtonGroup *kindGroup_;
    ConnectionSettings presented_;
};
