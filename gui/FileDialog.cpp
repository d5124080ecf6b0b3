/*
 * Routes every file dialog of the program through one place: each is a QFileDialog, opened
 * window-modal, that deletes itself when closed and passes the picked name to a callback.
 * dialogFor first checks a queue of names that tests fill through setNextFileName; a queued name
 * goes straight to the callback and no dialog is built. getSaveFileName can wrap the callback so
 * that the overwrite question is about the name writtenName derives, and getOpenFileName only
 * accepts existing files.
 */
#include "gui/FileDialog.h"

#include "gui/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// First in, first out: each dialog request takes one queued name, so a test queues one name per
// dialog it expects, in order.
QStringList nextFileNames;

// "PNG image (*.png)" -> "png"
QString filterSuffix(const QString &filter)
{
    // Only the first "*.word" is captured, so "Images (*.png *.jpg)" gives "png"; a filter without
    // such a pattern gives an empty suffix.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}

// The dialog, unless a test has chosen the file already; chosen runs only for a picked file.
QFileDialog *dialogFor(QWidget *parent, const QString &caption, const QString &filters,
                       std::function<void(const QString &fileName)> &chosen)
{
    // A queued name skips the empty-name check below but still reaches the wrapped callback, so
    // the overwrite question is still asked for it.
    if (!nextFileNames.isEmpty()) {
        chosen(nextFileNames.takeFirst());
        return nullptr;
    }
    auto *dialog = new QFileDialog(parent, caption, QString(), filters);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // chosen is moved into the connection, so the caller's function is empty after this call; both
    // callers only use the returned dialog afterwards.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString &fileName) {
        // A cancelled or empty selection never reaches the callback.
        if (!fileName.isEmpty())
            chosen(fileName);
    });
    return dialog;
}

} // namespace

namespace FileDialog {

void getSaveFileName(QWidget *parent, const QString &caption, const QString &filters, std::function<void(const QString &fileName)> chosen,
                     const std::function<QString(const QString &picked)> &writtenName)
{
    if (writtenName) {
        // writtenName is captured by value because the reference parameter does not live as long
        // as the dialog.
        chosen = [parent, chosen = std::move(chosen), writtenName](const QString &picked) {
            const QString written = writtenName(picked);
            // When the derived file does not exist the callback runs at once; otherwise it runs
            // only if the user answers Yes, and No drops the choice.
            if (!QFileInfo::exists(written)) {
                chosen(written);
                return;
            }
            MessageBox::confirmYesNo(parent,
                                     QFileInfo(written).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?\n\n")
                                         + QDir::toNativeSeparators(written),
                                     [chosen, written] { chosen(written); });
        };
    }
    QFileDialog *dialog = dialogFor(parent, caption, filters, chosen);
    if (!dialog)
        return;
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The question above asks about the file that will be written, not the name typed.
    if (writtenName)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The default suffix follows the selected filter, at first and whenever the user switches
    // filters, so a typed name without an extension gets that filter's one.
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
    // Appended, so several names queued in a row serve the next dialogs in the same order.
    nextFileNames << fileName;
}

} // namespace FileDialog
