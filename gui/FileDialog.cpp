#include "gui/FileDialog.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList nextFileNames;

// "PNG image (*.png)" -> "png"
QString filterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}

// The dialog, unless a test has chosen the file already; chosen runs only for a picked file.
QFileDialog *dialogFor(QWidget *parent, const QString &caption, const QString &filters,
                       std::function<void(const QString &fileName)> &chosen)
{
    if (!nextFileNames.isEmpty()) {
        chosen(nextFileNames.takeFirst());
        return nullptr;
    }
    auto *dialog = new QFileDialog(parent, caption, QString(), filters);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString &fileName) {
        if (!fileName.isEmpty())
            chosen(fileName);
    });
    return dialog;
}

} // namespace

namespace FileDialog {

void getSaveFileName(QWidget *parent, const QString &caption, const QString &filters, std::function<void(const QString &fileName)> chosen)
{
    QFileDialog *dialog = dialogFor(parent, caption, filters, chosen);
    if (!dialog)
        return;
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(filterSuffix(dialog->selectedNameFilter()));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog](const QString &filter) { dialog->setDefaultSuffix(filterSuffix(filter)); });
    dialog->open();
}

void getOpenFileName(QWidget *parent, const QString &caption, const QString &filters, std::function<void(const QString &fileName)> chosen)
{
    QFileDialog *dialog = dialogFor(parent, caption, filters, chosen);
    if (!dialog)
        return;
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
}

void setNextFileName(const QString &fileName)
{
    nextFileNames << fileName;
}

} // namespace FileDialog
