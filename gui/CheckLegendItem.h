#pragma once

#include <qcustomplot.h>

// A legend entry with a tick box in front: ticked while its series is shown. A click on the entry
// (handled by the graph window) shows or hides the series. A picture of the graph leaves the box out.
class CheckLegendItem : public QCPPlottableLegendItem {
    Q_OBJECT
public:
    CheckLegendItem(QCPLegend *parent, QCPAbstractPlottable *plottable);

    void setTickBoxShown(bool shown) { tickBoxShown_ = shown; }

protected:
    void draw(QCPPainter *painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    QSize boxSize() const;

    bool tickBoxShown_ = true;
};
