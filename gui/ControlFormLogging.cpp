// The data logger's keys, menu entries and windows: they route to the log book.
#include "gui/ControlForm.h"
#include "gui/GraphForm.h"
#include "gui/LogStatisticsForm.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/MessageBox.h"
#include "gui/PanelShape.h"
#include "gui/StatusLabel.h"
#include "acquisition/CycleAllowance.h"
#include "gui/WindowPlacement.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"

#include <QLabel>
#include <QMenu>

// Builds the log table model and its updater on the book, wires the logger keys and menus, and
// mirrors the book's run state to the link.
void TControlForm::buildLogging()
{
    // Both the model and the updater work on book_, so the book must outlive them.
    LogModel = new LogTableModel(book_.store(), this);
    LogUpdater = new LogViewUpdater(book_, *LogModel, this);
    connect(RunStopButton, &PanelShape::clicked, this, &TControlForm::RunStopButtonClick);
    connect(ManLogButton, &PanelShape::clicked, this, &TControlForm::ManLogButtonClick);
    connect(LoggingSettingsMenu, &QAction::triggered, this, &TControlForm::LogSettingsActionExecute);
    // The statistics entry is added in code, at the end of the logging menu.
    LoggingStatisticsMenu = LoggingMenu->addAction(QStringLiteral("Log st&atistics"));
    LoggingStatisticsMenu->setObjectName(QStringLiteral("LoggingStatisticsMenu"));
    LoggingStatisticsMenu->setStatusTip(QStringLiteral("Show statistics of the logged readings"));
    connect(LoggingStatisticsMenu, &QAction::triggered, this, &TControlForm::LogStatisticsActionExecute);
    // The statistics window is held by this unique_ptr, not by a parent widget, and reads from
    // book_.
    LogStatisticsForm = std::make_unique<TLogStatisticsForm>(book_);
    // The poll loop reads whether a run is in progress.
    connect(&book_, &LogBook::runStarted, this, [this] { Link->loggingRunning = true; });
    connect(&book_, &LogBook::runEnded, this, [this] { Link->loggingRunning = false; });
}

// Must run after buildLogging, because it uses LogModel, LogUpdater and LogStatisticsForm; each
// window is wired only if it exists.
void TControlForm::attachLogWindows()
{
    if (LoggerForm)
        LoggerForm->setModel(LogModel);
    if (GraphForm) {
        GraphForm->follow(book_, *LogUpdater);
        // The statistics window follows the graph's visible time range.
        connect(GraphForm, &TGraphForm::visibleRangeChanged, LogStatisticsForm.get(), &TLogStatisticsForm::setVisibleRange);
    }
    if (LoggerSettingsForm) {
        // A chosen interval is stored and saved at once, so it survives a restart.
        connect(LoggerSettingsForm, &TLoggerSettingsForm::intervalChosen, this, [this](int ms) {
            iLogInterval = ms;
            saveConfirmedSettings();
        });
        connect(LoggerSettingsForm, &TLoggerSettingsForm::entryRejected, this, [this](const QString &message) {
            // The error box opens over the settings window, not over this one.
            MessageBox::error(LoggerSettingsForm, message, QMessageBox::Ok | QMessageBox::Cancel, {});
        });
    }
}

void TControlForm::ClearLog()
{
    book_.clear();
}

void TControlForm::SetLogging(bool run)
{
    const DisplaySlots &readings = Display.table;
    // A run starts with the units locked in the main and second slots at that moment.
    if (run)
        book_.startRun(readings.lockedUnits[SlotMain], readings.lockedUnits[SlotSub]);
    else
        book_.stopRun();
}

void TControlForm::toggleLogging()
{
    SetLogging(!book_.running());
}

void TControlForm::RunStopButtonClick()
{
    // While the book does file work, only stopping a running run is let through; starting one is
    // refused.
    if (logBusy() && !book_.running())
        return;
    const DisplaySlots &readings = Display.table;
    // The book decides from the connection and the locked units whether to ignore the press,
    // toggle the run, or ask a question first.
    const RunStopStep step = book_.runStopStep(ConnectionState == Connected, readings.lockedUnits[SlotMain], readings.lockedUnits[SlotSub]);
    switch (step.kind) {
    case RunStopStep::Ignore:
        return;
    case RunStopStep::Toggle:
        toggleLogging();
        refreshPanel();
        return;
    case RunStopStep::AskUnits:
        // On Yes the old log is cleared before the new run starts; on No only the panel is
        // redrawn.
        MessageBox::confirm(
            this, step.question,
            [this] {
                // The window kept running while the question was open: start only if that is still possible.
                if (!book_.running() && !logBusy() && ConnectionState == Connected) {
                    ClearLog();
                    toggleLogging();
                }
                refreshPanel();
            },
            [this] { refreshPanel(); });
        return;
    }
}

void TControlForm::ManLogButtonClick()
{
    const auto clear = [this] {
        ClearLog();
        StatusMessage(QStringLiteral("Log cleared"));
        refreshPanel();
    };
    // The clear lambda is built before this check, but nothing is cleared while the book is busy.
    if (logBusy())
        return;
    const ClearStep step = book_.clearStep();
    switch (step.kind) {
    case ClearStep::Ignore:
        return;
    case ClearStep::Clear:
        clear();
        return;
    case ClearStep::Ask:
        MessageBox::confirmYesNo(
            this, step.question,
            [this, clear] {
                // Checked again because the question does not block: a run or file work may have
                // started meanwhile.
                if (!book_.running() && !logBusy())
                    clear();
            },
            QMessageBox::Question);
        return;
    }
}

void TControlForm::runLoggingStep(bool mainReplyTaken)
{
    // One tick's facts for the book: whether a new main reply arrived, the connection, the reading
    // table, the interval in milliseconds and the status line's text.
    book_.loggingTick({mainReplyTaken, ConnectionState == Connected, &Display.table, iLogInterval, Status->text()});
}

void TControlForm::LogSettingsActionExecute()
{
    // The settings window opens 45 pixels right and below this window; when connected it gets the
    // link's loop time, otherwise MinCycleMs marked as not measured.
    if (LoggerSettingsForm)
        LoggerSettingsForm->present(iLogInterval, pos() + QPoint(45, 45),
                                    ConnectionState == Connected ? ReadingCycle{Link->loopTime(), true} : ReadingCycle{MinCycleMs, false});
}

void TControlForm::LogStatisticsActionExecute()
{
    // WA_Moved stays set once the window has a position, so only the very first show places it;
    // later shows keep where the user put it.
    if (!LogStatisticsForm->testAttribute(Qt::WA_Moved)) // first shown: over this window
        LogStatisticsForm->move(pos() + QPoint(60, 60));
    LogStatisticsForm->show();
    LogStatisticsForm->raise();
    LogStatisticsForm->activateWindow();
}

void TControlForm::placeLoggerBesideMainWindow()
{
    // Right beside this window: same top and height, 440 pixels wide.
    loggerPlace_ = {x() + width(), y(), 440, height(), false};
    applyWindowPlace(LoggerForm, loggerPlace_);
}

void TControlForm::ShowLogTable()
{
    if (!LoggerForm)
        return;
    // A zero or negative stored size means the logger was never placed, so it goes beside the main
    // window.
    if (loggerPlace_.width <= 0 || loggerPlace_.height <= 0)
        placeLoggerBesideMainWindow();
    LoggerForm->show();
    // The menu tick follows whether the window really became visible.
    LoggingShowLogMenu->setChecked(LoggerForm->isVisible());
}

void TControlForm::LoggerShowLogActionExecute()
{
    if (!LoggerForm)
        return;
    if (LoggerForm->isVisible()) {
        LoggerForm->hide();
        LoggingShowLogMenu->setChecked(false);
        return;
    }
    ShowLogTable();
}

void TControlForm::ShowListButtonDblClick()
{
    if (!LoggerForm)
        return;
    // Unlike the menu toggle, the double click always moves the logger back beside the main window
    // first.
    placeLoggerBesideMainWindow();
    ShowLogTable();
}
