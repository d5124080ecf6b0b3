/*
 * Passes wheel turns to the window unhandled, and reports left-button drags after the base class
 * has panned.
 */
#include "gui/GraphPlot.h"

void GraphPlot::wheelEvent(QWheelEvent *event)
{
    emit wheelTurned(event);
    event->accept();
}

void GraphPlot::mouseMoveEvent(QMouseEvent *event)
{
    QCustomPlot::mouseMoveEvent(event);
    if (event->buttons() & Qt::LeftButton)
        emit dragMoved();
}
