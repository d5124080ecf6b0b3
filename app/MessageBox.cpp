#include "app/MessageBox.h"

#include <QList>

namespace {
QList<QMessageBox::StandardButton> nextAnswers;
QStringList asked;
}

namespace MessageBox {

void warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
             std::function<void(QMessageBox::StandardButton)> answered)
{
    asked << text;
    if (!nextAnswers.isEmpty()) {
        answered(nextAnswers.takeFirst());
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
        answered(box->standardButton(box->clickedButton()));
    });
    box->open();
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
