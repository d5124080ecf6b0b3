/*
 * Draws a shape laid over the panel as a filled rectangle, a filled ellipse or a line along one
 * edge, and turns pointer, keyboard and accessibility input on it into signals. Clickable shapes
 * take focus and show a hand cursor; the others let mouse events pass to what lies below. Space,
 * Enter and the accessible press action all go through press(), which does nothing while the shape
 * is disabled. On first construction a factory is installed that gives each focusable shape a
 * button interface for assistive tools.
 */
#include "gui/PanelShape.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The focus mark: an orange ring inside the key's bounds, clear on the dark keys and the grey ones.
constexpr QRgb FocusColour = 0xFFFF9900;
constexpr qreal FocusWidth = 2;

// A key as assistive tools see it: a button named by its legend, described by its hint, that
// they can press.
class PanelKeyAccessible : public QAccessibleWidget {
public:
    explicit PanelKeyAccessible(PanelShape *key) : QAccessibleWidget(key, QAccessible::Button) {}

    // Besides pressing, the standard focus action is offered, and the base class carries it out.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &actionName) override
    {
        // Pressing goes through press(), so a disabled key ignores the action.
        if (actionName == pressAction())
            static_cast<PanelShape *>(widget())->press();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *panelKeyAccessible(const QString &className, QObject *object)
{
    auto *shape = qobject_cast<PanelShape *>(object);
    // Marks, which setClickable(false) leaves with NoFocus, get no button interface from this
    // factory.
    if (className != QLatin1String("PanelShape") || !shape || shape->focusPolicy() == Qt::NoFocus)
        return nullptr;
    return new PanelKeyAccessible(shape);
}
} // namespace

PanelShape::PanelShape(Kind kind, const QString &name, const QRect &bounds, QWidget *parent) : QWidget(parent), kind_(kind)
{
    // A function-local static runs the installation once per process, when the first shape is
    // built.
    static const bool accessibleKeys = (QAccessible::installFactory(panelKeyAccessible), true);
    Q_UNUSED(accessibleKeys);
    setObjectName(name);
    setGeometry(bounds);
    setAttribute(Qt::WA_TranslucentBackground);
    // Every shape starts as a mark and stays one until setClickable(true) is called.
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
    setAccessibleDescription(hint);
}

void PanelShape::setClickable(bool clickable)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void PanelShape::press()
{
    if (isEnabled())
        emit clicked();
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
        // With thickness 4, LineLeft draws at x = 2 and LineRight at width − 2, so the flat-capped
        // stroke fills exactly the 4 pixels against that edge.
        const qreal x = kind_ == Kind::LineLeft ? half : r.width() - half;
        p.setPen(QPen(QColor::fromRgba(stroke_), thickness_, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
        break;
    }
    }
    // Shown when the focus came from the keyboard, as the platform's buttons do.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(QColor::fromRgba(FocusColour), FocusWidth));
        p.setBrush(Qt::NoBrush);
        // The ring is inset by half the pen width, so the 2-pixel stroke lies wholly inside the
        // widget.
        const QRectF ring = r.adjusted(FocusWidth / 2, FocusWidth / 2, -FocusWidth / 2, -FocusWidth / 2);
        if (kind_ == Kind::Ellipse)
            p.drawEllipse(ring);
        else
            p.drawRect(ring);
    }
}

void PanelShape::mousePressEvent(QMouseEvent *event)
{
    // Only a left-button press arms a click; any other button disarms it.
    pressed_ = event->button() == Qt::LeftButton;
}

void PanelShape::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release on this widget with the release point still
    // inside its rect, so dragging out before releasing cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

void PanelShape::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is not called, so the second press of a double click never sets pressed_,
    // and clicked() is emitted only once, for the first press and release.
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

void PanelShape::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key presses once.
        if (!event->isAutoRepeat())
            press();
        // The event is accepted even on auto-repeat, so a held key does not reach the parent.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PanelShape::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints so the focus ring appears on focus in and disappears on focus out.
    update();
}

void PanelShape::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PanelShape::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Listeners learn the new enabled state from this signal.
    if (event->type() == QEvent::EnabledChange)
        emit enabledChanged(isEnabled());
}
