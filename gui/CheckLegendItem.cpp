/*
 * A QCustomPlot plottable legend item that draws the style's check box before the usual entry,
 * ticked while the plottable is visible. With the box turned off, it draws and sizes itself
 * exactly as the base item. draw and minimumOuterSizeHint both get their extra width from boxSize
 * and BoxTextPadding, so the painted width and the layout width agree.
 */
#include "gui/CheckLegendItem.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int BoxTextPadding = 4;
}

CheckLegendItem::CheckLegendItem(QCPLegend *parent, QCPAbstractPlottable *plottable) : QCPPlottableLegendItem(parent, plottable)
{
    // The entry's text takes the colour of the series' pen.
    setTextColor(plottable->pen().color());
}

QSize CheckLegendItem::boxSize() const
{
    // An empty size stands for no box; both callers then fall back to the base item.
    if (!tickBoxShown_)
        return {};
    const QStyle *style = QApplication::style();
    return {style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight)};
}

void CheckLegendItem::draw(QCPPainter *painter)
{
    if (!plottable())
        return;
    const QSize box = boxSize();
    if (box.isEmpty()) {
        QCPPlottableLegendItem::draw(painter);
        return;
    }
    // The box is centred vertically in a row as tall as the larger of the legend icon and the box.
    const int rowHeight = std::max(mParentLegend->iconSize().height(), box.height());
    QStyleOptionButton option;
    option.rect = QRect(mRect.left(), mRect.top() + (rowHeight - box.height()) / 2, box.width(), box.height());
    option.state = QStyle::State_Enabled | (plottable()->visible() ? QStyle::State_On : QStyle::State_Off);
    option.palette = QApplication::palette();
    painter->save();
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter);
    painter->restore();
    painter->save();
    // The base entry is drawn shifted right by the box and its padding, the same width the size
    // hint adds.
    painter->translate(box.width() + BoxTextPadding, 0);
    QCPPlottableLegendItem::draw(painter);
    painter->restore();
}

QSize CheckLegendItem::minimumOuterSizeHint() const
{
    const QSize box = boxSize();
    QSize size = QCPPlottableLegendItem::minimumOuterSizeHint();
    if (box.isEmpty())
        return size;
    size.rwidth() += box.width() + BoxTextPadding;
    // The height must also hold the box between the item's top and bottom margins.
    size.setHeight(std::max(size.height(), box.height() + mMargins.top() + mMargins.bottom()));
    return size;
}
