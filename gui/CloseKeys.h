#pragma once

class QWidget;

// Esc and the platform's close shortcut close the window; a dialog closes as its Cancel does.
void addCloseKeys(QWidget *window);
