/*
 * Builds the logger window at a saved place; it does not keep the application running, and it
 * emits closed() after the base close handling.
 */
#include "logging/LoggerForm.h"

#include "logging/WindowPlacement.h"

TLoggerForm::TLoggerForm(const WindowPlace &place)
{
    setObjectName(QStringLiteral("LoggerForm"));
    setWindowTitle(QStringLiteral("Logger"));
    resize(440, 235);
    setAttribute(Qt::WA_QuitOnClose, false);
    applyWindowPlace(this, place);
}

void TLoggerForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}
