/*
 * Lays out the connection label and the status line side by side and paints the strip behind them.
 */
#include "gui/StatusBarStrip.h"

#include <QPainter>

StatusBarStrip::StatusBarStrip(const QRect &bounds, QWidget *parent)
    : QWidget(parent), connectionStatus(new QLabel(this)), status(new StatusLabel(this))
{
    setObjectName(QStringLiteral("StatusBar"));
    setGeometry(bounds);
    connectionStatus->setObjectName(QStringLiteral("ConnectionStatus"));
    connectionStatus->setGeometry(4, 0, 121, 25);
    status->setObjectName(QStringLiteral("Status"));
    status->setGeometry(136, 0, 569, 25);
}

void StatusBarStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().mid().color());
    p.drawLine(0, 0, width(), 0);
    // The separator at x = 130 falls in the gap between the label (which ends at 125) and the
    // status line (which starts at 136), and it is inset 4 pixels top and bottom.
    p.drawLine(130, 4, 130, height() - 4);
}
