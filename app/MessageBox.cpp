/*
 * Shows questions without blocking. Each text is first recorded in asked; an answer queued with
 * setNextAnswer is then used at once, oldest first, or else a self-deleting QMessageBox passes the
 * clicked button to the callback when it finishes. warning and error share this path, error
 * ignoring the answer. takeAsked returns the record and empties it.
 */
#include "app/MessageBox.h"

#include <QList>

namespace {
QList<QMessageBox::StandardButton> nextAnswers;
QStringList asked;
}

namespace MessageBox {

namespace {

void ask(QMessageBox::Icon icon, const QString &caption, QWidget *parent, const QString &text,
         QMessageBox::StandardButtons buttons, std::function<void(QMessageBox::StandardButton)> answered)
{
    asked << text;
    if (!nextAnswers.isEmpty()) {
        answered(nextAnswers.takeFirst());
        return;
    }
    auto *box = new QMessageBox(icon, caption, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
        // A box closed without any button being clicked yields NoButton here.
        answered(box->standardButton(box->clickedButton()));
    });
    box->open();
}

} // namespace

void warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
             std::function<void(QMessageBox::StandardButton)> answered)
{
    ask(QMessageBox::Warning, QStringLiteral("Warning"), parent, text, buttons, std::move(answered));
}

void error(QWidget *parent, const QString &text)
{
    ask(QMessageBox::Critical, QStringLiteral("Error"), parent, text, QMessageBox::Ok, [](QMessageBox::StandardButton) {});
}

void setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswers << answer;
}

QStringList takeAsked()
{
    return std::exchange(asked, {});
}

} // namespace MessageBox
