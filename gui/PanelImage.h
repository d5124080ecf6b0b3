#pragma once

#include "gui/PanelPicture.h"

#include <QWidget>

// The front-panel picture, scaled to fit its bounds with its proportions kept.
class PanelImage : public QWidget {
    Q_OBJECT
public:
    PanelImage(const QString &resource, const QRect &bounds, QWidget *parent);

    const PanelPicture &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PanelPicture picture_;
};
