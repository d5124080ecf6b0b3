#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every file dialog goes through here, so tests can choose the file in advance.
// Dialogs are window-modal and never block: the choice arrives in a callback.
namespace FileDialog {

// Asks for a file to write. chosen runs only when the user picks one; a name typed without an
// extension gets the one of the selected filter. filters as for QFileDialog: "PNG image (*.png);;...".
// With writtenName, the name picked becomes the name of the file actually written: chosen gets that
// name, and when that file exists the question whether to replace it names it (the question goes
// through MessageBox, also for a name a test chose in advance).
void getSaveFileName(QWidget *parent, const QString &caption, const QString &filters, std::function<void(const QString &fileName)> chosen,
                     const std::function<QString(const QString &picked)> &writtenName = {});

// Asks for an existing file to read. chosen runs only when the user picks one.
void getOpenFileName(QWidget *parent, const QString &caption, const QString &filters, std::function<void(const QString &fileName)> chosen);

// Tests: the next dialog picks this file at once instead of being shown.
void setNextFileName(const QString &fileName);

} // namespace FileDialog
