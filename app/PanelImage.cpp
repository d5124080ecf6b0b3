/*
 * Draws the SVG resource antialiased over the widget's whole rectangle, proportions kept; mouse
 * events pass through to the widgets beneath.
 */
#include "app/PanelImage.h"

#include <QPainter>

PanelImage::PanelImage(const QString &resource, const QRect &bounds, QWidget *parent)
    : QWidget(parent), renderer_(resource)
{
    setObjectName(QStringLiteral("PanelImage"));
    setGeometry(bounds);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
}

void PanelImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&p, QRectF(rect()));
}
