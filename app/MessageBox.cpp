#include "app/MessageBox.h"

#include <QList>

namespace {
QList<QMessageBox::StandardButton> nextAnswers;
QStringList asked;
}

namespace MessageBox {

QMessageBox::StandardButton warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    asked << text;
    if (!nextAnswers.isEmpty())
        return nextAnswers.takeFirst();
    return QMessageBox::warning(parent, QStringLiteral("Warning"), text, buttons);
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
