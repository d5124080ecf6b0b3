#pragma once

#include <QDialog>

// The logging interval dialog.
class TLoggerSettingsForm : public QDialog {
    Q_OBJECT
public:
    TLoggerSettingsForm();
};
