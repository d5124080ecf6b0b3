#include "gui/PanelImage.h"

#include <QPainter>

PanelImage::PanelImage(const QString &resource, const QRect &bounds, QWidget *parent) : QWidget(parent), picture_(resource)
{
    setObjectName(QStringLiteral("PanelImage"));
    setGeometry(bounds);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelImage::paintEvent(QPaintEvent *)
{
    // The painter is clipped to the damaged region: a lamp or a label copies only its own pixels.
    QPainter p(this);
    p.drawPixmap(0, 0, picture_.pixmap(size(), devicePixelRatioF()));
}
