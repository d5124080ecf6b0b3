#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// Every question the program asks goes through here, so tests can answer it in advance.
// Questions are window-modal and never block: the answer arrives in a callback.
namespace MessageBox {

void warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
             std::function<void(QMessageBox::StandardButton)> answered);
void question(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
              std::function<void(QMessageBox::StandardButton)> answered);
// An error report; by default with an OK button and nothing to do after it.
void error(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
           std::function<void(QMessageBox::StandardButton)> answered = {});

// Tests: the next question is answered with this button, at once, instead of being shown.
void setNextAnswer(QMessageBox::StandardButton answer);
// Tests: the texts of the questions asked so far, oldest first; cleared by the call.
QStringList takeAsked();

} // namespace MessageBox
