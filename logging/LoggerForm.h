/*
 * Declares the top-level log table window, placed from a WindowPlace, which signals when it is
 * closed.
 */
#pragma once

#include "settings/SettingsDocument.h"

#include <QWidget>

// The log table window.
class TLoggerForm : public QWidget {
    Q_OBJECT
public:
    explicit TLoggerForm(const WindowPlace &place);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};
