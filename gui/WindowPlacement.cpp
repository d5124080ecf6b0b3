#include "gui/WindowPlacement.h"

#include "common/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QMargins knownFrameMargins(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && window->isVisible() ? handle->frameMargins() : QMargins();
}

// The frame the window manager puts around the window: its own once shown, before that the frame
// of another shown window (the window manager draws them alike).
QMargins frameMarginsOf(const QWidget *window)
{
    if (const QMargins own = knownFrameMargins(window); !own.isNull())
        return own;
    for (const QWidget *other : QApplication::topLevelWidgets())
        if (other != window && other->isWindow())
            if (const QMargins margins = knownFrameMargins(other); !margins.isNull())
                return margins;
    return {};
}

QRect availableAreaFor(const QRect &frame)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> geometries;
    for (const QScreen *screen : screens)
        geometries.append(screen->geometry());
    const qsizetype i = screenFor(frame, geometries);
    return i < 0 ? frame : screens[i]->availableGeometry();
}

// Fits the window again once its frame is known: the first fit had to guess it.
class ScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Show:
            fitOnScreen(window);
            awaitingFrame_ = knownFrameMargins(window).isNull();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (awaitingFrame_ && !knownFrameMargins(window).isNull()) {
                awaitingFrame_ = false;
                fitOnScreen(window);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool awaitingFrame_ = false;
};

} // namespace

QSize desktopExtent()
{
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop |= screen->availableGeometry();
    return {desktop.right() + 1, desktop.bottom() + 1};
}

void applyWindowPlace(QWidget *window, const WindowPlace &place)
{
    if (place.width <= 0 || place.height <= 0)
        return;
    window->move(place.left, place.top);
    window->resize(place.width, place.height);
    fitOnScreen(window);
}

WindowPlace windowPlace(const QWidget *window)
{
    return {window->x(), window->y(), window->width(), window->height(), window->isVisible()};
}

void fitOnScreen(QWidget *window)
{
    const QMargins margins = frameMarginsOf(window);
    const bool placed = window->testAttribute(Qt::WA_Moved);
    QRect frame(window->pos(), window->size().grownBy(margins));
    const QRect area = availableAreaFor(frame);
    if (!placed)
        frame.moveTopLeft(area.topLeft());
    const QRect fitted = fitFrame(frame, area, window->minimumSize().grownBy(margins));
    const QRect client = fitted.marginsRemoved(margins);
    if (!placed) {
        if (client.size() != window->size())
            window->resize(client.size());
        return;
    }
    // Until the window manager has framed it, a window's position is where its client area goes:
    // the client is put inside the frame it is going to get.
    const bool framed = !knownFrameMargins(window).isNull();
    if (fitted == frame && (framed || margins.isNull()))
        return;
    window->setGeometry(client);
}

void keepOnScreen(QWidget *window)
{
    window->installEventFilter(new ScreenKeeper(window));
}
