/*
 * The main window. It builds the panel and menus, loads and saves the settings, and drives each
 * connection through a link thread. The thread's signals feed status, trace, lamp, identification
 * and state changes back here. SetConnectionState is where the connection state changes: it starts
 * or stops the display timer, resets the panel once when a link goes down, applies the
 * ConnectionIndicator and refreshes the keys. Closing runs a chain of asynchronous questions, then
 * sets closeAllowed_ and closes again.
 */
#include "gui/ControlForm.h"

#include "acquisition/HandOver.h"
#include "acquisition/LampLatch.h"
#include "acquisition/UpdateThread.h"

#include "settings/ConnectionIndicator.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "gui/PanelLayout.h"
#include "gui/PanelShape.h"
#include "gui/StatusBarStrip.h"
#include "common/ProgramInfo.h"
#include "common/StatusText.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "gui/LogStatisticsForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/WindowPlacement.h"
#include "settings/ConnectHint.h"
#include "settings/HostEntry.h"
#include "gui/SettingsForm.h"
#include "logging/LogBook.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Connecting or connected: a state a disconnection leaves.
bool linkUp(TConnectionState state)
{
    // Connecting and Connected count as up. resetPanel runs only on a change from up to down.
    return state != Disconnected && state != Disconnecting;
}

// The question before closing the program during work on the log, by the work.
struct StopQuestion {
    LogBook::Work work;
    const char *text;
};

// Work with no entry here, including no work at all, lets the close go on without a question.
const StopQuestion stopQuestions[] = {
    {LogBook::Work::Export,
     "EXPORT IN PROGRESS. STOP IT AND EXIT?\n\n If you exit now, the export stops and the file and its backup "
     "stay as they were. Do you want to stop it and exit?"},
    {LogBook::Work::Import,
     "IMPORT IN PROGRESS. STOP IT AND EXIT?\n\n If you exit now, the import stops. Do you want to stop it and "
     "exit?"},
    {LogBook::Work::Download,
     "DOWNLOAD IN PROGRESS. STOP IT AND EXIT?\n\n If you exit now, the download from the hardware stops. Do "
     "you want to stop it and exit?"},
    {LogBook::Work::Recovery,
     "THE UNSAVED LOG OF THE LAST RUN IS NOT RECOVERED YET. EXIT ANYWAY?\n\n If you exit now, its journal is kept and "
     "offered again at the next start. Do you want to exit?"},
};

} // namespace

// A HandOver and a LogBook are made here when the options give none. book_ then refers to
// *ownLogBook_, so ownLogBook_ must be constructed first.
TControlForm::TControlForm(const ControlFormOptions &options)
    : Link(options.handOver ? options.handOver : std::make_shared<HandOver>()),
      ownLogBook_(options.logBook ? nullptr : std::make_unique<LogBook>()),
      book_(options.logBook ? *options.logBook : *ownLogBook_),
      Cycle(options.cycleClock ? options.cycleClock : DisplayCycle::steadyClock()),
      settingsPath_(options.settingsPath),
      screenSize_(options.screenSize)
{
    TraceEnabled = options.trace;
    setObjectName(QStringLiteral("ControlForm"));
    setWindowTitle(QStringLiteral("K472-PC Link"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // The panel and menus must exist before the steps below, which size the window and set
    // widgets.
    buildPanel();
    buildMenus();
    connectKeys();
    buildLogging();
    // A fixed-size layout keeps the window at the size of its panel.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    keepOnScreen(this);
    // UpdateTimer is created before FormCreate because SetConnectionState may start or stop it.
    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    connect(UpdateTimer, &QTimer::timeout, this, &TControlForm::UpdateTimerTimer);
    lampFrame_ = new QTimer(this);
    lampFrame_->setSingleShot(true);
    // The lamp timer is single-shot, so each frame has to be restarted by applyLamps.
    lampFrame_->setInterval(LampLatch::FrameMs);
    connect(lampFrame_, &QTimer::timeout, this, &TControlForm::applyLamps);
    FormCreate();
    followLogBook();
}

TControlForm::~TControlForm()
{
    // Closes the link at once; the thread's last signals are dropped with this window.
    delete UpdaterThread;
}

void TControlForm::FormCreate()
{
    // Defaults are set first; LoadSettings overwrites them only when it succeeds.
    SetConnectionState(Disconnected);

    Connection = {Serial, ProgramInfo::DefaultComPort, ProgramInfo::DefaultTcpHost, ProgramInfo::DefaultTcpPort};
    iLogInterval = ProgramInfo::DefaultLogInterval;

    DebugMemo->setVisible(TraceEnabled);

    Display.table.clearSlots();
    Display.table.resetMinMax();
    WriteTrace(QStringLiteral("Min/Max reset"));

    const bool loaded = LoadSettings(settingsPath_);
    // The log gets the meter identification loaded from the settings before any meter answers.
    book_.setIdentification(strIDN);
    ActiveConnection = Connection;
    if (loaded)
        StatusMessage(QStringLiteral("Loaded settings from last time OK"));
    else
        StatusMessage(QStringLiteral("Failed to reload settings from last time"));

    setWindowTitle(ProgramInfo::Caption);
    // The connect prompt overwrites the load message on the status line; a settings problem is
    // shown again after it.
    UpdateConnectHint();
    // A settings file that could not be used stays on the status line; the connect prompt
    // remains the power key's hint.
    if (!settingsLoad_.problems.isEmpty())
        StatusMessage(settingsLoad_.fromBackup ? QStringLiteral("Loaded settings from the backup - the settings file could not be read")
                                               : QStringLiteral("Failed to reload settings from last time"));
}

// Any window may be null, and each use is guarded.
void TControlForm::attachWindows(TSettingsForm *settings, TLoggerForm *logger, TGraphForm *graph, TLoggerSettingsForm *loggerSettings)
{
    SettingsForm = settings;
    LoggerForm = logger;
    GraphForm = graph;
    LoggerSettingsForm = loggerSettings;
    // Only the main window keeps the program running; closing it ends the program.
    for (QWidget *window : secondaryWindows())
        window->setAttribute(Qt::WA_QuitOnClose, false);
    if (SettingsForm)
        connect(SettingsForm, &TSettingsForm::settingsChosen, this, [this](const ConnectionSettings &settings) {
            applyConnectionSettings(settings);
            saveConfirmedSettings();
        });
    if (LoggerForm)
        connect(LoggerForm, &TLoggerForm::closed, this, [this] { LoggingShowLogMenu->setChecked(false); });
    if (GraphForm)
        connect(GraphForm, &TGraphForm::closed, this, [this] { LoggingShowGraphMenu->setChecked(false); });
    attachLogWindows();
}

void TControlForm::setLabelText(QLabel *label, const QString &text)
{
    // The same text again changes nothing: QLabel ignores it, and so does the accessible name.
    label->setText(text);
    if (label->accessibleName() != text)
        label->setAccessibleName(text);
}

void TControlForm::StatusMessage(const QString &text)
{
    // Every status text passes through statusLineText before reaching the label.
    setLabelText(Status, statusLineText(text));
}

void TControlForm::WriteTrace(const QString &text)
{
    if (!TraceEnabled)
        return;
    DebugMemo->appendPlainText(trimControl(text));
    // Keeps the newest trace line in view.
    DebugMemo->verticalScrollBar()->setValue(DebugMemo->verticalScrollBar()->maximum());
}

bool TControlForm::event(QEvent *event)
{
    // The status line shows the hint of whatever the pointer is over.
    if (event->type() == QEvent::StatusTip) {
        setLabelText(Status, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TControlForm::SetConnectionState(TConnectionState state)
{
    keyFocus_.beforeRefresh(this);
    // The previous state decides the transitions below.
    const TConnectionState previous = std::exchange(ConnectionState, state);
    // The display timer runs only while connected.
    if (state == Connected && previous != Connected)
        UpdateTimer->start(DisplayCycle::FirstIntervalMs);
    // For example, going from Connecting to Disconnecting runs resetPanel, while Disconnecting to
    // Disconnected does not run it again.
    if (linkUp(previous) && !linkUp(state)) {
        UpdateTimer->stop();
        resetPanel();
    }
    const ConnectionIndicator ind = connectionIndicator(
        {state, state == Disconnected ? Connection : ActiveConnection, strIDN, ConnectTarget, LinkReconnecting});

    // Each indicator field is optional; an absent field leaves its widget as it is.
    if (ind.statusColor) {
        QPalette pal = ConnectionStatus->palette();
        pal.setColor(QPalette::WindowText, PanelLayout::argb(*ind.statusColor));
        ConnectionStatus->setPalette(pal);
    }
    if (ind.statusText)
        setLabelText(ConnectionStatus, *ind.statusText);
    if (ind.powerFill)
        PowerButton->setFill(*ind.powerFill);
    if (ind.powerHint)
        PowerButton->setHint(*ind.powerHint);
    if (ind.showNoMode)
        ShowMainMode(NoModeReply);
    if (ind.releaseUnitLocks)
        Display.table.releaseUnitLocks();
    if (ind.resetReadings) {
        setLabelText(CurrentReading, QStringLiteral("--"));
        setLabelText(SubReadingLabel, QStringLiteral("--"));
        // An empty bargraph, with its remembered state cleared.
        Bargraph->resize(0, Bargraph->height());
        Display.table.resetBargraphMemory();
    }
    if (ind.clearStatusLine)
        StatusMessage(QString());
    if (ind.powerEnabled)
        PowerButton->setEnabled(*ind.powerEnabled);
    if (ind.menus) {
        ConnectMenu->setEnabled(ind.menus->connect);
        DisconnectMenu->setEnabled(ind.menus->disconnect);
        SettingsMenu->setEnabled(ind.menus->settings);
    }
    // Key availability depends on the connection state, so the keys are recomputed after every
    // change.
    RefreshPanelKeys();
    keyFocus_.afterRefresh(this);
}

void TControlForm::UpdateConnectHint()
{
    // The prompt and, while disconnected, the power key's hint follow the configured connection.
    ConnectTarget = connectTarget(Connection);
    StatusMessage(connectPrompt(ConnectTarget));
    if (ConnectionState == Disconnected)
        PowerButton->setHint(connectPowerHint(ConnectTarget));
}

void TControlForm::ShowMainMode(const QString &reply)
{
    const ModeView view = mainModeView(reply);
    // Stored for the key rules, which check the main function.
    MainFunction = view.functionIndex;
    applyMode(view);
    setLabelText(RangeRdg, view.showRange ? RangeText : QString());
    setLabelText(AutoManLabel, view.autoManText);
}

void TControlForm::applyMode(const ModeView &view)
{
    RangeText = view.rangeText;
    Autoranging = view.autoranging;
    for (int i = 0; i < FunctionLedCount; ++i) {
        PanelShape *led = functionLed(i);
        // Each function lamp is drawn lit or dark with stroke width 6, and its accessible name
        // follows.
        led->setStroke(view.lit[i] ? LedLit : LedDark, 6);
        setLedAccessibleName(led, view.lit[i]);
    }
}

void TControlForm::RefreshPanelKeys()
{
    const PanelKeysView view = panelKeysView({ConnectionState == Connected, book_.running(), ShiftActive, SecondaryMode, HoldActive,
                                              MainFunction, int(std::min<qsizetype>(book_.count(), std::numeric_limits<int>::max())),
                                              logBusy()});
    // Written back because a disconnected panel forces hold off.
    HoldActive = view.holdActive;
    applyPanelKeys(view);
}

void TControlForm::applyPanelKeys(const PanelKeysView &view)
{
    for (int k = 0; k < PanelKeyCount; ++k) {
        PanelShape *shape = key(PanelKey(k));
        shape->setEnabled(view.enabled[k]);
        // Keys without a fill rule keep whatever fill they already have.
        if (view.fill[k])
            shape->setFill(*view.fill[k]);
    }
    Hold_LED->setStroke(view.holdLedStroke, 6);
    setLedAccessibleName(Hold_LED, view.holdActive);
    LoggingSettingsMenu->setEnabled(view.loggingSettingsMenu);
    ExportAllMenu->setEnabled(view.exportAllMenu);
    ImportMenu->setEnabled(view.importMenu);
    DownloadLogMenu->setEnabled(view.downloadLogMenu);
}

bool TControlForm::LoadSettings(const QString &path)
{
    // The values start from the current settings and window position, and loadSettings fills them
    // from the file.
    SettingsValues values{strIDN, Connection, iLogInterval, x(), y(), {}, {}};
    const ScreenLimits limits{screenSize_.width(), screenSize_.height(), width(), height()};
    settingsLoad_ = loadSettings(path, values, limits);
    // Every problem found while loading is reported on stderr, even when the load succeeds.
    for (const QString &problem : settingsLoad_.problems)
        std::fprintf(stderr, "k472-link: %s\n", qPrintable(problem));
    if (!settingsLoad_.loaded)
        return false;
    Connection = values.connection;
    iLogInterval = values.logInterval;
    // The main window goes back to its saved place.
    move(values.mainLeft, values.mainTop);
    // Whether the log windows were shown is kept, not restored: they start hidden.
    loggerPlace_ = values.logger;
    graphPlace_ = values.graph;
    loggerPlace_.visible = graphPlace_.visible = false;
    return true;
}

QString TControlForm::SaveSettings()
{
    // An existing log window gives its current place; otherwise the place loaded at start is
    // written back.
    SettingsValues values{strIDN,
                          Connection,
                          iLogInterval,
                          x(),
                          y(),
                          LoggerForm ? windowPlace(LoggerForm) : loggerPlace_,
                          GraphForm ? windowPlace(GraphForm) : graphPlace_};
    const QString error = saveSettings(settingsPath_, values, QDateTime::currentDateTime());
    if (!error.isEmpty())
        std::fprintf(stderr, "k472-link: the settings were not saved: %s\n", qPrintable(error));
    return error;
}

void TControlForm::saveSettingsBeforeClose(const std::function<void()> &mayClose)
{
    const QString error = SaveSettings();
    // A successful save closes straight away; a failed one lets the user decide before mayClose is
    // reached.
    if (error.isEmpty()) {
        mayClose();
        return;
    }
    MessageBox::confirm(this,
                        QStringLiteral("SETTINGS NOT SAVED. EXIT ANYWAY?\n\n ") + error
                            + QStringLiteral(".\nIf you exit now, the connection settings, the logging interval and the window "
                                             "places of this session are lost. Are you sure you want to exit?"),
                        mayClose);
}

void TControlForm::saveConfirmedSettings()
{
    const QString error = SaveSettings();
    // A failed save leaves the new settings in use, and the message says so.
    if (!error.isEmpty())
        MessageBox::error(this,
                          QStringLiteral("SETTINGS NOT SAVED\n\n ") + error
                              + QStringLiteral(".\nThe new settings are in use; they are written again when the program closes."));
}

void TControlForm::ExitMenuClick()
{
    close();
}

void TControlForm::FormCloseQuery(const std::function<void()> &mayClose)
{
    // The questions run in order: log work, then a running log, then unsaved data. Each question
    // passes the next step to the confirmation, so one refusal ends the chain.
    const auto askUnsaved = [this, mayClose] {
        // An empty log or a saved one needs no question.
        if (book_.count() > 0 && !book_.saved())
            MessageBox::confirm(this,
                                QStringLiteral("UNSAVED LOG DATA. EXIT ANYWAY?\n\n If you exit now, you will lose any unsaved log data "
                                               "that has been collected. Are you sure you want to exit?"),
                                mayClose);
        else
            mayClose();
    };
    const auto askRunning = [this, askUnsaved] {
        if (book_.running())
            MessageBox::confirm(this,
                                QStringLiteral("LOGGING IS RUNNING! EXIT ANYWAY?\n\n If you exit now, you will lose any data that has been "
                                               "collected. Are you sure you want to exit?"),
                                askUnsaved);
        else
            askUnsaved();
    };
    if (logBusy())
        askToStopLogWork(askRunning);
    else
        askRunning();
}

// File work under way when the program is closed: asked first; on OK it is stopped at once.
void TControlForm::askToStopLogWork(const std::function<void()> &stopped)
{
    // The question is chosen by the kind of work the log book reports.
    const auto question = std::find_if(std::begin(stopQuestions), std::end(stopQuestions),
                                       [this](const StopQuestion &q) { return q.work == book_.work(); });
    if (question == std::end(stopQuestions)) {
        stopped();
        return;
    }
    // On confirmation, the work is cancelled before the chain goes on.
    MessageBox::confirm(this, QString::fromUtf8(question->text), [this, stopped] {
        cancelLogWork();
        stopped();
    });
}

// The settings were written when the close was allowed.
void TControlForm::FormClose()
{
    // The log is discarded with the program, and its journal with it.
    book_.cancel();
    // Ending the program also drops the connection and hides every secondary window.
    book_.discardJournal();
    Disconnect();
    for (QWidget *window : secondaryWindows())
        window->hide();
}

QList<QWidget *> TControlForm::secondaryWindows() const
{
    QList<QWidget *> windows;
    // Windows never attached are skipped.
    for (QWidget *window : std::initializer_list<QWidget *>{SettingsForm, LoggerForm, GraphForm, LoggerSettingsForm})
        if (window)
            windows.append(window);
    return windows;
}

void TControlForm::closeEvent(QCloseEvent *event)
{
    // The second pass, after every question was answered and the settings handled.
    if (closeAllowed_) {
        FormClose();
        event->accept();
        return;
    }
    // The questions are answered later; an allowed close comes back here.
    event->ignore();
    FormCloseQuery([this] {
        saveSettingsBeforeClose([this] {
            closeAllowed_ = true;
            // Queued, so the new close arrives after the current callback returns instead of
            // inside it.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        });
    });
}

void TControlForm::LoggerShowGraphActionExecute()
{
    if (!GraphForm)
        return;
    // Toggles the graph window and keeps the menu tick in step.
    GraphForm->setVisible(!GraphForm->isVisible());
    LoggingShowGraphMenu->setChecked(GraphForm->isVisible());
}

void TControlForm::ShowGraphButtonDblClick()
{
    if (!GraphForm)
        return;
    // Puts the graph directly under the main window at the main window's size, then shows it.
    graphPlace_ = {x(), y() + height(), width(), height(), false};
    applyWindowPlace(GraphForm, graphPlace_);
    GraphForm->show();
    LoggingShowGraphMenu->setChecked(GraphForm->isVisible());
}

void TControlForm::LoggingSaveGraphMenuClick()
{
    if (!GraphForm)
        return;
    FileDialog::getSaveFileName(this, QStringLiteral("Save graph as image"), QStringLiteral("PNG image (*.png);;PDF document (*.pdf)"),
                                [this](const QString &fileName) {
                                    // Runs only once a file name is chosen; a failed save shows an
                                    // error box naming the file.
                                    const QString error = GraphForm->saveImage(fileName);
                                    if (error.isEmpty())
                                        StatusMessage(QStringLiteral("Graph saved as ") + QDir::toNativeSeparators(fileName));
                                    else
                                        MessageBox::error(this,
                                                          QStringLiteral("COULDN'T SAVE THE GRAPH\n\n") + QDir::toNativeSeparators(fileName)
                                                              + QStringLiteral(": ") + error,
                                                          QMessageBox::Ok, {});
                                });
}

void TControlForm::PowerButtonClick()
{
    // Disconnected connects. Connecting and Disconnecting ignore the key. Connected disconnects at
    // once, or after a question when a run is going on.
    if (ConnectionState == Disconnected) {
        Connect();
        return;
    }
    if (ConnectionState != Connected)
        return;
    if (!book_.running()) {
        Disconnect();
        return;
    }
    MessageBox::confirm(
        this,
        QStringLiteral("LOGGING IS RUNNING! DISCONNECT ANYWAY?\n\n If you disconnect now, logging will stop. Do you want to continue?"),
        [this] {
            // Checked again because the link may have changed while the question was open.
            if (ConnectionState == Connected)
                Disconnect();
        });
}

void TControlForm::ConnectMenuClick()
{
    if (ConnectionState == Disconnected)
        Connect();
}

void TControlForm::DisconnectMenuClick()
{
    if (ConnectionState == Connected)
        Disconnect();
}

void TControlForm::Connect()
{
    // The link thread of the previous connection is still closing: connect once it has gone.
    if (UpdaterThread) {
        // Taken up by the finished handler of the closing thread.
        connectPending_ = true;
        return;
    }
    // The connection is fixed for this attempt, so settings chosen meanwhile apply only to the
    // next one.
    ActiveConnection = Connection;
    SetConnectionState(Connecting);
    switch (ActiveConnection.ConnectionKind) {
    case Serial:
        StatusMessage(QStringLiteral("Attempting a connection on ") + ActiveConnection.strCOMPort);
        break;
    case Network:
        StatusMessage(QStringLiteral("Attempting connection to ") + hostPortText(ActiveConnection.strTCPHost, ActiveConnection.iTCPPort));
        break;
    // An unknown kind goes back to Disconnected, and that change resets the panel.
    default:
        StatusMessage(QStringLiteral("Undefined connection!"));
        SetConnectionState(Disconnected);
        return;
    }
    startLinkThread();
}

void TControlForm::startLinkThread()
{
    UpdaterThread = new UpdateThread(ActiveConnection, Link, this);
    UpdateThread *thread = UpdaterThread;
    // The lamp frames are read from the thread's latch by applyLamps.
    lamps_ = thread->lamps();
    connect(thread, &UpdateThread::statusMessage, this, &TControlForm::StatusMessage);
    connect(thread, &UpdateThread::statusDirect, this, [this](const QString &text) { setLabelText(Status, text); });
    connect(thread, &UpdateThread::traceLine, this, &TControlForm::WriteTrace);
    connect(thread, &UpdateThread::lampsChanged, this, &TControlForm::applyLamps);
    connect(thread, &UpdateThread::idnReceived, this, [this](const QString &idn) {
        strIDN = idn;
        book_.setIdentification(idn);
    });
    connect(thread, &UpdateThread::identified, this, &TControlForm::linkIdentified);
    connect(thread, &UpdateThread::stateRequested, this, &TControlForm::SetConnectionState);
    connect(thread, &UpdateThread::linkClosed, this, &TControlForm::linkClosed);
    connect(thread, &UpdateThread::linkLost, this, &TControlForm::linkLost);
    connect(thread, &UpdateThread::linkRegained, this, &TControlForm::linkRegained);
    // The pointer is cleared only if no newer thread has replaced it. The thread object is deleted
    // later, and a connection asked for meanwhile starts once the state is Disconnected.
    connect(thread, &QThread::finished, this, [this, thread] {
        if (UpdaterThread == thread)
            UpdaterThread = nullptr;
        thread->deleteLater();
        if (std::exchange(connectPending_, false) && ConnectionState == Disconnected)
            Connect();
    });
    thread->start();
}

void TControlForm::linkIdentified(const QString &text)
{
    // A late identification from a thread that is no longer connecting is ignored.
    if (ConnectionState != Connecting || !UpdaterThread)
        return;
    // For a network link, the Connecting indicator is applied again before the state moves on to
    // Connected.
    if (ActiveConnection.ConnectionKind == Network)
        SetConnectionState(Connecting);
    StatusMessage(text);
    SetConnectionState(Connected);
    // The thread is told only after the window has switched to Connected.
    UpdaterThread->confirmConnected();
}

void TControlForm::Disconnect()
{
    if (ConnectionState == Disconnected)
        return;
    // Without a link thread, there is nothing to wait for.
    if (!UpdaterThread) {
        SetConnectionState(Disconnected);
        StatusMessage(QString());
        return;
    }
    SetConnectionState(Disconnecting);
    // The state reaches Disconnected later, through linkClosed.
    UpdaterThread->requestDisconnect();
}

// Every way out of a connection (disconnecting, the link given up, the device gone, the meter
// rejected, an undefined connection, closing) runs this once, as the state leaves Connecting or
// Connected: the panel as the next connection should find it.
void TControlForm::resetPanel()
{
    HoldActive = false;
    LinkReconnecting = false;
    // The log run and the flag shared with the link thread end together.
    book_.endRun();
    Link->loggingRunning = false;
    ShiftActive = false;
    ShiftButton->setFill(PanelColors::ShiftOff);
    SecondaryMode = false;
    Function2Button->setFill(PanelColors::Function2Off);
    Cycle.reset();
    // A download also ends with its connection, before the next connection can start one.
    book_.endDownload(); // a download ends with its connection
}

void TControlForm::linkClosed(const QString &message)
{
    SetConnectionState(Disconnected);
    // The line is cleared first, so with no message it stays empty.
    StatusMessage(QString());
    if (!message.isEmpty())
        StatusMessage(message);
}

// The link is tried again: the run and the log stay, the panel shows that the readings are not live.
void TControlForm::linkLost()
{
    // Only a connected panel switches to reconnecting; any other state ignores the signal.
    if (ConnectionState != Connected)
        return;
    LinkReconnecting = true;
    refreshPanel();
}

// The same meter answers again: polling goes on, and a run with it at its interval, the due times
// that passed meanwhile skipped.
void TControlForm::linkRegained(const QString &text)
{
    if (ConnectionState != Connected)
        return;
    LinkReconnecting = false;
    // The log book is told first, then the panel stops showing the readings as not live.
    book_.linkRegained();
    refreshPanel();
    StatusMessage(text);
}

// One lamp frame: shows what the lamps did since the last frame, and keeps following them while
// they change. The link thread signals only the first change after a quiet frame.
void TControlForm::applyLamps()
{
    const LampLatch::Frame frame = lamps_->take();
    TxLED->setFill(frame.tx ? PanelLayout::TxBright : PanelLayout::TxDark);
    RxLED->setFill(frame.rx ? PanelLayout::RxBright : PanelLayout::RxDark);
    // The timer runs again while the lamps still change. Once they rest, frames stop until the
    // thread signals lampsChanged again.
    if (frame.changed || !lamps_->rest())
        lampFrame_->start();
}

void TControlForm::SettingsMenuClick()
{
    // The window is shown with the configured connection.
    if (SettingsForm)
        SettingsForm->present(Connection, *this);
}

void TControlForm::applyConnectionSettings(const ConnectionSettings &settings)
{
    // Only the configured connection changes; a connection in use keeps ActiveConnection until the
    // next Connect.
    Connection = settings;
    UpdateConnectHint();
}
