/*
 * Caches one rendered pixmap of the SVG and reuses it until the requested size or pixel ratio
 * changes.
 */
#include "gui/PanelPicture.h"

#include <QPainter>
#include <cmath>

PanelPicture::PanelPicture(const QString &resource) : renderer_(resource)
{
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
}

const QPixmap &PanelPicture::pixmap(QSize size, qreal devicePixelRatio)
{
    if (size == size_ && devicePixelRatio == ratio_)
        return pixmap_;
    size_ = size;
    ratio_ = devicePixelRatio;
    // The pixmap is sized in device pixels, rounded up: 100×50 at ratio 1.5 gives 150×75, so the
    // logical drawing area covers the whole size.
    pixmap_ = QPixmap(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)));
    pixmap_.setDevicePixelRatio(devicePixelRatio);
    pixmap_.fill(Qt::transparent);
    QPainter p(&pixmap_);
    p.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    ++renders_;
    return pixmap_;
}
