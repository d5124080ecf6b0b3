#pragma once

#include <QDialog>

// The connection settings dialog.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    TSettingsForm();
};
