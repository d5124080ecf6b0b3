#pragma once

#include <QSvgRenderer>
#include <QWidget>

// The front-panel picture, scaled to fit its bounds with its proportions kept.
class PanelImage : public QWidget {
    Q_OBJECT
public:
    PanelImage(const QString &resource, const QRect &bounds, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer renderer_;
};
