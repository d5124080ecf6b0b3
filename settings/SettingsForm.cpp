/*
 * Sets up the settings dialog window with its name, title, frame buttons and a fixed 292 by 121
 * size.
 */
#include "settings/SettingsForm.h"

TSettingsForm::TSettingsForm()
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(292, 121);
}
