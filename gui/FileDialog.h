#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every file dialog goes through here, so tests can choose the file in advance.
// Dialogs are window-modal and never block: the choice arrives in a callback.
namespace FileDialog {

// Asks for a file to write. chosen runs only when the user picks one; a name typed without an
// extension gets the one of the selected filter. filters as for QFileDialog: "PNG image (*.png);;...".
void getSaveFileName(QWidget *parent, const QString &caption, const QString &filters, std::function<void(const QString &fileName)> chosen);

// Asks for an existing file to read. chosen runs only when the user picks one.
void getOpenFileName(QWidget *parent, const QString &caption, const QString &filters, std::function<void(const QString &fileName)> chosen);

// Tests: the next dialog picks this file at once instead of being shown.
void setNextFileName(const QString &fileName);

} // namespace FileDialog
