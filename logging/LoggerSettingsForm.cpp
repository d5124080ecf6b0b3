/*
 * Sets up the logging interval dialog as a fixed 276 by 69 window with a title bar, system menu
 * and close button.
 */
#include "logging/LoggerSettingsForm.h"

TLoggerSettingsForm::TLoggerSettingsForm()
{
    setObjectName(QStringLiteral("LoggerSettingsForm"));
    setWindowTitle(QStringLiteral("Logger Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(276, 69);
}
