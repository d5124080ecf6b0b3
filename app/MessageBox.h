#pragma once

#include <QMessageBox>
#include <QString>

// Every question the program asks goes through here, so tests can answer it in advance.
namespace MessageBox {

QMessageBox::StandardButton warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons);

// Tests: the next question is answered with this button instead of being shown.
void setNextAnswer(QMessageBox::StandardButton answer);
// Tests: the texts of the questions asked so far, oldest first; cleared by the call.
QStringList takeAsked();

} // namespace MessageBox
