/*
 * Declares the log graph window, which announces its closing through the closed signal.
 */
#pragma once

#include "settings/SettingsDocument.h"

#include <QWidget>

// The log graph window.
class TGraphForm : public QWidget {
    Q_OBJECT
public:
    explicit TGraphForm(const WindowPlace &place);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};
