#pragma once

#include <QPixmap>
#include <QSize>
#include <QSvgRenderer>

// The front-panel picture rendered once for a size and device-pixel ratio: Qt SVG walks the whole
// drawing on every render, so paints copy from this pixmap instead.
class PanelPicture {
public:
    explicit PanelPicture(const QString &resource);

    // The picture fitted into size (proportions kept, centred), sharp at the given pixel ratio.
    // Renders only when the size or the ratio differs from the last call.
    const QPixmap &pixmap(QSize size, qreal devicePixelRatio);

    // How many times the SVG has been rendered.
    int renders() const { return renders_; }

private:
    QSvgRenderer renderer_;
    QPixmap pixmap_;
    QSize size_;
    qreal ratio_ = 0;
    int renders_ = 0;
};
