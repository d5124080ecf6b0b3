/*
 * Sets up the log graph window at a given place, and emits closed once Qt has handled its close
 * event.
 */
#include "logging/GraphForm.h"

#include "logging/WindowPlacement.h"

TGraphForm::TGraphForm(const WindowPlace &place)
{
    setObjectName(QStringLiteral("GraphForm"));
    setWindowTitle(QStringLiteral("K472 Log Graph"));
    resize(1131, 451);
    setAttribute(Qt::WA_QuitOnClose, false);
    applyWindowPlace(this, place);
}

void TGraphForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}
