// The data logger's keys, menu entries and windows: they route to the logging classes.
#include "gui/ControlForm.h"
#include "gui/MessageBox.h"
#include "gui/PanelShape.h"
#include "gui/GraphForm.h"
#include "gui/LogStatisticsForm.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/LoggingTick.h"
#include "acquisition/CycleAllowance.h"
#include "gui/WindowPlacement.h"

#include <QLabel>
#include <QMenu>

void TControlForm::buildLogging()
{
    LogModel = new LogTableModel(Logging.Log, this);
    LogUpdater = new LogViewUpdater(*LogModel, this);
    connect(RunStopButton, &PanelShape::clicked, this, &TControlForm::RunStopButtonClick);
    connect(ManLogButton, &PanelShape::clicked, this, &TControlForm::ManLogButtonClick);
    connect(LoggingSettingsMenu, &QAction::triggered, this, &TControlForm::LogSettingsActionExecute);
    LoggingStatisticsMenu = LoggingMenu->addAction(QStringLiteral("Log st&atistics"));
    LoggingStatisticsMenu->setObjectName(QStringLiteral("LoggingStatisticsMenu"));
    LoggingStatisticsMenu->setStatusTip(QStringLiteral("Show statistics of the logged readings"));
    connect(LoggingStatisticsMenu, &QAction::triggered, this, &TControlForm::LogStatisticsActionExecute);
    LogStatisticsForm = std::make_unique<TLogStatisticsForm>(Logging.Log);
}

void TControlForm::attachLogWindows()
{
    if (LoggerForm)
        LoggerForm->setModel(LogModel);
    if (GraphForm) {
        connect(LogUpdater, &LogViewUpdater::updated, GraphForm, [this] { GraphForm->appendFromStore(Logging.Log); });
        connect(GraphForm, &TGraphForm::visibleRangeChanged, LogStatisticsForm.get(), &TLogStatisticsForm::setVisibleRange);
    }
    if (LoggerSettingsForm) {
        connect(LoggerSettingsForm, &TLoggerSettingsForm::intervalChosen, this, [this](int ms) {
            iLogInterval = ms;
            saveConfirmedSettings();
        });
        connect(LoggerSettingsForm, &TLoggerSettingsForm::entryRejected, this, [this](const QString &message) {
            MessageBox::error(LoggerSettingsForm, message, QMessageBox::Ok | QMessageBox::Cancel, {});
        });
    }
}

void TControlForm::ClearLog()
{
    Logging.ClearLog();
    if (Journal)
        Journal->drop();
    LogUpdater->updateNow();
}

void TControlForm::ResetGraph()
{
    if (GraphForm)
        GraphForm->ResetGraph();
}

void TControlForm::SetLogging(bool run)
{
    const DisplaySlots &readings = Display.table;
    Logging.SetLogging(run, readings.lockedUnits[SlotMain], readings.lockedUnits[SlotSub]);
    Link->loggingRunning = LoggingRunning;
    if (!run)
        return;
    LogUpdater->updateNow(); // the unit headers
    if (Journal)
        reportJournal(Journal->headersChanged(Logging.Log, strIDN));
    if (GraphForm)
        GraphForm->setAxisTitles(mainAxisTitle(readings.lockedUnits[SlotMain]), subAxisTitle(readings.lockedUnits[SlotSub]));
}

void TControlForm::toggleLogging()
{
    SetLogging(!LoggingRunning);
}

void TControlForm::RunStopButtonClick()
{
    if (logBusy() && !LoggingRunning)
        return;
    const DisplaySlots &readings = Display.table;
    const RunStopStep step = Logging.runStopStep(ConnectionState == Connected, readings.lockedUnits[SlotMain],
                                                 readings.lockedUnits[SlotSub]);
    switch (step.kind) {
    case RunStopStep::Ignore:
        return;
    case RunStopStep::Toggle:
        toggleLogging();
        refreshPanel();
        return;
    case RunStopStep::AskUnits:
        MessageBox::warning(this, step.question, QMessageBox::Ok | QMessageBox::Cancel, [this](QMessageBox::StandardButton b) {
            // The window kept running while the question was open: start only if that is still possible.
            if (b == QMessageBox::Ok && !LoggingRunning && !logBusy() && ConnectionState == Connected) {
                ClearLog();
                ResetGraph();
                toggleLogging();
            }
            refreshPanel();
        });
        return;
    }
}

void TControlForm::ManLogButtonClick()
{
    const auto clear = [this] {
        ClearLog();
        ResetGraph();
        StatusMessage(QStringLiteral("Log cleared"));
        refreshPanel();
    };
    if (logBusy())
        return;
    const ClearStep step = Logging.clearStep();
    switch (step.kind) {
    case ClearStep::Ignore:
        return;
    case ClearStep::Clear:
        clear();
        return;
    case ClearStep::Ask:
        MessageBox::question(this, step.question, QMessageBox::Yes | QMessageBox::No, [this, clear](QMessageBox::StandardButton b) {
            if (b == QMessageBox::Yes && !LoggingRunning && !logBusy())
                clear();
        });
        return;
    }
}

void TControlForm::runLoggingStep(bool mainReplyTaken)
{
    const LoggingTickResult result = loggingTick(
        Logging, {mainReplyTaken, ConnectionState == Connected, &Display.table, iLogInterval, Status->text()});
    if (result.statusText)
        StatusMessage(*result.statusText);
    if (result.appended) {
        LogUpdater->rowsAppended();
        journalAppended(Logging.Log.LogCount() - 1);
    }
}

void TControlForm::LogSettingsActionExecute()
{
    if (LoggerSettingsForm)
        LoggerSettingsForm->present(iLogInterval, pos() + QPoint(45, 45),
                                    ConnectionState == Connected ? ReadingCycle{Link->loopTime(), true} : ReadingCycle{MinCycleMs, false});
}

void TControlForm::LogStatisticsActionExecute()
{
    if (!LogStatisticsForm->testAttribute(Qt::WA_Moved)) // first shown: over this window
        LogStatisticsForm->move(pos() + QPoint(60, 60));
    LogStatisticsForm->show();
    LogStatisticsForm->raise();
    LogStatisticsForm->activateWindow();
}

void TControlForm::placeLoggerBesideMainWindow()
{
    LoggerLeft = x() + width();
    LoggerTop = y();
    LoggerHeight = height();
    LoggerWidth = 440;
    applyWindowPlace(LoggerForm, loggerPlace());
}

void TControlForm::ShowLogTable()
{
    if (!LoggerForm)
        return;
    if (LoggerWidth <= 0 || LoggerHeight <= 0)
        placeLoggerBesideMainWindow();
    LoggerForm->show();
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
    placeLoggerBesideMainWindow();
    ShowLogTable();
}
