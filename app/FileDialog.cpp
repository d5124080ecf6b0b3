/*
 * Asks for a file name to save to without blocking. The dialog deletes itself when closed and
 * passes only a non-empty chosen name to the callback. Names queued by setNextFileName are used
 * first, oldest first, and then no dialog opens. The default suffix follows the name filter
 * selected at the time, so a name typed without an extension gets that filter's.
 */
#include "app/FileDialog.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList nextFileNames;

// "PNG image (*.png)" -> "png"
QString filterSuffix(const QString &filter)
{
    // Takes the first "*.ext" pattern only; a filter without one such as "All files (*)" gives an
    // empty suffix, and then no extension is added.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}

} // namespace

namespace FileDialog {

void getSaveFileName(QWidget *parent, const QString &caption, const QString &filters,
                     std::function<void(const QString &fileName)> chosen)
{
    if (!nextFileNames.isEmpty()) {
        chosen(nextFileNames.takeFirst());
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, QString(), filters);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(filterSuffix(dialog->selectedNameFilter()));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog](const QString &filter) { dialog->setDefaultSuffix(filterSuffix(filter)); });
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString &fileName) {
        if (!fileName.isEmpty())
            chosen(fileName);
    });
    dialog->open();
}

void setNextFileName(const QString &fileName)
{
    nextFileNames << fileName;
}

} // namespace FileDialog
