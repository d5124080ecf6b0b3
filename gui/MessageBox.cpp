/*
 * Every question goes through ask, which records its text and then either takes a queued test
 * answer at once or opens a window-modal box that reports the clicked standard button to the
 * callback. warning, question and error differ only in icon and caption. confirm and confirmYesNo
 * turn the button into calls of onOk, onCancel or onYes. setNextAnswer and takeAsked share the two
 * file-level lists with ask.
 */
#include "gui/MessageBox.h"

#include <QAbstractButton>
#include <QList>

namespace {
// Queued test answers, first in first out; each question takes one, even a question with no
// callback.
QList<QMessageBox::StandardButton> nextAnswers;
QStringList asked;

void ask(QMessageBox::Icon icon, const QString &caption, QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
         std::function<void(QMessageBox::StandardButton)> answered, const MessageBox::ButtonTexts &texts = {})
{
    // Recorded before the branch, so takeAsked lists pre-answered and shown questions alike.
    asked << text;
    if (!nextAnswers.isEmpty()) {
        if (answered)
            answered(nextAnswers.takeFirst());
        else
            nextAnswers.removeFirst();
        return;
    }
    // open() returns at once instead of running a local loop; the parent owns the box until
    // WA_DeleteOnClose deletes it after it closes.
    auto *box = new QMessageBox(icon, caption, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[button, buttonText] : texts)
        box->button(button)->setText(buttonText);
    // The box is the context object, so the connection ends with the box; the callback is moved in
    // and outlives ask.
    QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
        if (answered)
            answered(box->standardButton(box->clickedButton()));
    });
    box->open();
}
} // namespace

namespace MessageBox {

void warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
             std::function<void(QMessageBox::StandardButton)> answered)
{
    ask(QMessageBox::Warning, QStringLiteral("Warning"), parent, text, buttons, std::move(answered));
}

void question(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
              std::function<void(QMessageBox::StandardButton)> answered, const ButtonTexts &texts)
{
    ask(QMessageBox::Question, QStringLiteral("Confirm"), parent, text, buttons, std::move(answered), texts);
}

void error(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
           std::function<void(QMessageBox::StandardButton)> answered)
{
    ask(QMessageBox::Critical, QStringLiteral("Error"), parent, text, buttons, std::move(answered));
}

void confirm(QWidget *parent, const QString &text, std::function<void()> onOk, std::function<void()> onCancel)
{
    warning(parent, text, QMessageBox::Ok | QMessageBox::Cancel,
            [onOk = std::move(onOk), onCancel = std::move(onCancel)](QMessageBox::StandardButton b) {
                if (b == QMessageBox::Ok)
                    onOk();
                else if (onCancel)
                    onCancel();
            });
}

void confirmYesNo(QWidget *parent, const QString &text, std::function<void()> onYes, QMessageBox::Icon icon)
{
    auto answered = [onYes = std::move(onYes)](QMessageBox::StandardButton b) {
        if (b == QMessageBox::Yes)
            onYes();
    };
    // Any icon other than Question, Critical included, gives a warning.
    if (icon == QMessageBox::Question)
        question(parent, text, QMessageBox::Yes | QMessageBox::No, std::move(answered));
    else
        warning(parent, text, QMessageBox::Yes | QMessageBox::No, std::move(answered));
}

void setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswers << answer;
}

QStringList takeAsked()
{
    // Returns the list and leaves it empty, so each call sees only the texts asked since the
    // previous one.
    return std::exchange(asked, {});
}

} // namespace MessageBox
