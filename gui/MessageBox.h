#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <utility>

// Every question the program asks goes through here, so tests can answer it in advance.
// Questions are window-modal and never block: the answer arrives in a callback.
namespace MessageBox {

void warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
             std::function<void(QMessageBox::StandardButton)> answered);
// Buttons with a text of their own instead of the standard one.
using ButtonTexts = QList<std::pair<QMessageBox::StandardButton, QString>>;

// A box with a Cancel (or No) button answers that when it is closed or Esc is pressed.
void question(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
              std::function<void(QMessageBox::StandardButton)> answered, const ButtonTexts &texts = {});
// An error report; by default with an OK button and nothing to do after it.
void error(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
           std::function<void(QMessageBox::StandardButton)> answered = {});

// Asks before acting: a warning with OK and Cancel. onOk runs on OK; onCancel, when given, on every other
// answer (Cancel, Esc, the box closed).
void confirm(QWidget *parent, const QString &text, std::function<void()> onOk, std::function<void()> onCancel = {});
// The same with Yes and No, as a warning or, with the icon QMessageBox::Question, as a question.
void confirmYesNo(QWidget *parent, const QString &text, std::function<void()> onYes, QMessageBox::Icon icon = QMessageBox::Warning);

// Tests: the next question is answered with this button, at once, instead of being shown.
void setNextAnswer(QMessageBox::StandardButton answer);
// Tests: the texts of the questions asked so far, oldest first; cleared by the call.
QStringList takeAsked();

} // namespace MessageBox
