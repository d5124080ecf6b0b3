#include "gui/PanelShape.h"

#include <QMouseEvent>
#include <QPainter>

PanelShape::PanelShape(Kind kind, const QString &name, const QRect &bounds, QWidget *parent) : QWidget(parent), kind_(kind)
{
    setObjectName(name);
    setGeometry(bounds);
    setAttribute(Qt::WA_TranslucentBackground);
    setClickable(false);
}

void PanelShape::setFill(quint32 argb)
{
    if (fill_ == argb)
        return;
    fill_ = argb;
    update();
}

void PanelShape::setStroke(quint32 argb, qreal thickness)
{
    if (stroke_ == argb && thickness_ == thickness)
        return;
    stroke_ = argb;
    thickness_ = thickness;
    update();
}

void PanelShape::setHint(const QString &hint)
{
    setToolTip(hint);
    setStatusTip(hint);
    setAccessibleName(hint);
}

void PanelShape::setClickable(bool clickable)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

bool PanelShape::event(QEvent *event)
{
    // A disabled key takes no pointer: no hint on the status line, no hover cue, and leaving it
    // does not wipe what the status line shows.
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::ToolTip:
            return true;
        case QEvent::Leave:
            emit left();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void PanelShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    switch (kind_) {
    case Kind::Rectangle:
        p.fillRect(r, QColor::fromRgba(fill_));
        break;
    case Kind::Ellipse:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(fill_));
        p.drawEllipse(r);
        break;
    case Kind::LineLeft:
    case Kind::LineRight: {
        // The stroke lies inside the bounds, against the named edge.
        const qreal half = thickness_ / 2;
        const qreal x = kind_ == Kind::LineLeft ? half : r.width() - half;
        p.setPen(QPen(QColor::fromRgba(stroke_), thickness_, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
        break;
    }
    }
}

void PanelShape::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void PanelShape::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

void PanelShape::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void PanelShape::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit entered();
}

void PanelShape::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit left();
}
