#pragma once

#include "gui/StatusLabel.h"

#include <QLabel>
#include <QWidget>

// The strip along the bottom of the panel with the connection indicator and the status line.
class StatusBarStrip : public QWidget {
    Q_OBJECT
public:
    StatusBarStrip(const QRect &bounds, QWidget *parent);

    QLabel *connectionStatus;
    StatusLabel *status;

protected:
    void paintEvent(QPaintEvent *event) override;
};
