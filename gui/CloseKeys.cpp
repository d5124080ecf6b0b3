/*
 * Adds an action to the window, bound to Escape and the platform's Close key sequences, that calls
 * the window's close().
 */
#include "gui/CloseKeys.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

void addCloseKeys(QWidget *window)
{
    auto *close = new QAction(window);
    close->setObjectName(QStringLiteral("CloseKeysAction"));
    close->setShortcuts(QList<QKeySequence>{QKeySequence(Qt::Key_Escape)} + QKeySequence::keyBindings(QKeySequence::Close));
    // The keys act anywhere in the window, not only in the widget with focus.
    close->setShortcutContext(Qt::WindowShortcut);
    window->addAction(close);
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
}
