#pragma once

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
    void present(int kind, const QString &comPort, const QString &tcpHost, const QPoint &at);

    QGroupBox *ConnectionSettingsGroup;
    QRadioButton *COMRadioButton;
    QRadioButton *NetworkRadioButton;
    QComboBox *COMEdit;
    QLineEdit *IPEdit;
    QPushButton *OKButton;
    QPushButton *CancelButton;

signals:
    // OK: serial when the serial button is selected, otherwise network; texts exactly as typed.
    void settingsChosen(int kind, const QString &comPort, const QString &tcpHost);

private:
    void OKButtonClick();
    void fill(int kind, const QString &comPort, const QString &tcpHost);

    QButtonGroup *kindGroup_;
};
