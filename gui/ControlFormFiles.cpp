// The log's files: export and import, the meter's own log, and the crash journal. The log book
// does the work off the window's thread; the window asks the questions and shows the progress.
#include "gui/ControlForm.h"
#include "gui/FileDialog.h"
#include "gui/LoggerForm.h"
#include "gui/MessageBox.h"
#include "link/Commands.h"
#include "logging/BackgroundTask.h"
#include "logging/LogBook.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// Files above this size show the progress bar while they are read (and logs of about that size
// while they are written).
constexpr qint64 ProgressBarBytes = 262144;
constexpr qint64 ProgressBarRows = ProgressBarBytes / 32;

} // namespace

void TControlForm::followLogBook()
{
    logWorkProgress_ = new QTimer(this);
    logWorkProgress_->setInterval(100);
    connect(logWorkProgress_, &QTimer::timeout, this, &TControlForm::showLogWorkProgress);
    connect(&book_, &LogBook::status, this, &TControlForm::StatusMessage);
    connect(&book_, &LogBook::trace, this, &TControlForm::WriteTrace);
    connect(&book_, &LogBook::workStarted, this, [this] {
        logWorkProgress_->start();
        showLogWorkProgress();
        refreshPanel();
    });
    connect(&book_, &LogBook::workEnded, this, &TControlForm::logWorkEnded);
    connect(&book_, &LogBook::logReplaced, this, &TControlForm::refreshPanel);
    connect(&book_, &LogBook::logLoaded, this, &TControlForm::ShowLogTable);
    connect(&book_, &LogBook::exportFailed, this,
            [this](const QString &error) { MessageBox::error(this, QStringLiteral("COULDN'T EXPORT THE LOG\n\n") + error); });
    connect(&book_, &LogBook::recoveryOffered, this, &TControlForm::askToRecover);
    connect(ExportAllMenu, &QAction::triggered, this, &TControlForm::ExportAllMenuClick);
    connect(ImportMenu, &QAction::triggered, this, &TControlForm::ImportMenuClick);
    connect(DownloadLogMenu, &QAction::triggered, this, &TControlForm::DownloadActionExecute);
    connect(ProgCancelButton, &QPushButton::clicked, this, &TControlForm::cancelLogWork);
}

void TControlForm::startJournal(const QString &folder)
{
    book_.keepJournal(folder);
}

bool TControlForm::logBusy() const
{
    return book_.busy();
}

ColumnOrder TControlForm::currentColumnOrder() const
{
    if (!LoggerForm)
        return NaturalColumnOrder;
    const QList<int> shown = LoggerForm->columnOrder();
    ColumnOrder order = NaturalColumnOrder;
    if (shown.size() == int(order.size()))
        std::copy(shown.begin(), shown.end(), order.begin());
    return order;
}

// The bar shows work large enough to take a while (the download always); the Cancel key beside it.
void TControlForm::showLogWorkProgress()
{
    qint64 done = 0, total = 0, shownFrom = 0;
    if (const TaskProgress *progress = book_.fileProgress()) {
        done = progress->done;
        total = progress->total;
        shownFrom = book_.work() == LogBook::Work::Export ? ProgressBarRows : ProgressBarBytes;
    } else if (book_.work() == LogBook::Work::Download) {
        done = book_.downloadedRecords();
        total = std::max<qint64>(Link->meterLogCount(), 1);
    }
    if (total <= shownFrom)
        return;
    ProgBar->setRange(0, 100);
    ProgBar->setValue(int(100 * std::min(done, total) / total));
    ProgBar->show();
    ProgCancelButton->show();
}

void TControlForm::logWorkEnded()
{
    logWorkProgress_->stop();
    ProgBar->hide();
    ProgCancelButton->hide();
    refreshPanel();
}

void TControlForm::cancelLogWork()
{
    // The meter's reply is no longer awaited; the link thread drops the rest of it.
    if (book_.work() == LogBook::Work::Download)
        Cycle.abandonCommand(Commands::Log);
    book_.cancel();
}

void TControlForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && logBusy()) {
        cancelLogWork();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TControlForm::ExportAllMenuClick()
{
    if (book_.running() || logBusy() || book_.count() < 1)
        return;
    // The file written gets ".csv" when its name lacks it: the overwrite question names that file.
    FileDialog::getSaveFileName(
        this, QStringLiteral("Export log to CSV"), QStringLiteral("csv (*.csv)"), [this](const QString &path) { exportChosen(path); },
        csvExportFileName);
}

void TControlForm::exportChosen(const QString &path)
{
    // The window kept running while the dialog was open.
    if (book_.running() || logBusy())
        return;
    book_.exportCsv(path, currentColumnOrder());
}

void TControlForm::ImportMenuClick()
{
    if (book_.running() || logBusy())
        return;
    const auto choose = [this] {
        FileDialog::getOpenFileName(this, QStringLiteral("Import from CSV file"), QStringLiteral("CSV files (*.csv)"),
                                    [this](const QString &path) { book_.importCsv(path, currentColumnOrder()); });
    };
    if (book_.count() > 0 && !book_.saved())
        MessageBox::confirm(
            this,
            QStringLiteral("UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is log data that hasn't been saved. If you import a file, "
                           "it will get overwritten. Are you sure you want to import a file?"),
            choose);
    else
        choose();
}

void TControlForm::DownloadActionExecute()
{
    if (ConnectionState != Connected || book_.running() || logBusy())
        return;
    if (book_.count() > 0 && !book_.saved())
        MessageBox::confirm(
            this,
            QStringLiteral("EXISTING UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is already log data on the computer that hasn't been "
                           "saved. If you download from the hardware, it will get overwritten. Are you sure you want to "
                           "download the log file?"),
            [this] { startDownload(); });
    else
        startDownload();
}

void TControlForm::startDownload()
{
    // The window kept running while the question was open.
    if (ConnectionState != Connected || book_.running() || logBusy())
        return;
    const std::optional<ReplySink> sink = book_.startDownload();
    if (sink && !QueueCommand(Commands::Log, *sink))
        book_.endDownload();
}

// The download ends with the answer to its "LOG?", or when that command was given up or dropped.
void TControlForm::followDownload(const std::optional<CommandAnswer> &answer)
{
    if (book_.work() != LogBook::Work::Download)
        return;
    const bool answered = answer && answer->command == Commands::Log;
    if (!answered && (Cycle.commandInFlight() || Cycle.pendingCommand() == Commands::Log))
        return;
    if (answered)
        book_.finishDownload(Link->meterLogCount(), answer->cut);
    else
        book_.endDownload();
}

// The journal a previous run left: Recover loads it, Delete deletes it, and closing the box
// (or Esc, or Decide later) keeps it for the next start.
void TControlForm::askToRecover(qsizetype readings, const QDateTime &lastReading)
{
    const QString text = QStringLiteral("RECOVER UNSAVED LOG?\n\nThe program ended without saving its log. The log journal kept ")
        + QString::number(readings) + QStringLiteral(" readings, the last taken on ")
        + QLocale::c().toString(lastReading, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(".\n\nRecover loads them into the log. Delete readings deletes them for good. Decide later keeps them and "
                         "asks again at the next start.");
    MessageBox::question(this, text, QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Cancel,
                         [this](QMessageBox::StandardButton b) {
                             if (b == QMessageBox::Yes)
                                 book_.recover();
                             else if (b == QMessageBox::Discard)
                                 book_.discardRecovery();
                             else
                                 book_.postponeRecovery();
                         },
                         {{QMessageBox::Yes, QStringLiteral("&Recover")},
                          {QMessageBox::Discard, QStringLiteral("&Delete readings")},
                          {QMessageBox::Cancel, QStringLiteral("Decide &later")}});
}
