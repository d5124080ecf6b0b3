#pragma once

#include "acquisition/DisplayCycle.h"
#include "acquisition/HandOver.h"
#include "gui/StatusLabel.h"
#include "common/ConnectionTypes.h"
#include "display/Bargraph.h"
#include "common/DisplaySlots.h"
#include "display/KeyCommands.h"
#include "display/ReadingParser.h"
#include "display/ModePresentation.h"
#include "display/PanelKeys.h"
#include "logging/BackgroundTask.h"
#include "logging/CsvImport.h"
#include "logging/LogJournal.h"
#include "logging/LogRun.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsStore.h"

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>

class QAction;
class QDateTime;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class PanelShape;
class StatusBarStrip;
class TGraphForm;
class TLoggerForm;
class TLoggerSettingsForm;
class TSettingsForm;
class LampLatch;
class LogTableModel;
class MeterLogParser;
struct GraphPoints;
struct LogFileRead;
class LogViewUpdater;
class TLogStatisticsForm;
class UpdateThread;

struct ControlFormOptions {
    QString settingsPath; // the settings file read at start and written at close
    bool trace = false;   // show the debug trace
    QSize screenSize;     // the screen restored windows are kept on
};

// The main window: the meter's front panel and the owner of the program's state.
class TControlForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TControlForm(const ControlFormOptions &options);
    ~TControlForm() override;

    // The other windows, created after this one.
    void attachWindows(TSettingsForm *settings, TLoggerForm *logger, TGraphForm *graph, TLoggerSettingsForm *loggerSettings);

    void StatusMessage(const QString &text);
    void WriteTrace(const QString &text);
    void SetConnectionState(int state);
    void UpdateConnectHint();
    void ShowMainMode(const QString &reply);
    void RefreshPanelKeys();
    bool LoadSettings(const QString &path);
    // Writes the settings file; returns an error text naming the file and the reason, empty on success.
    QString SaveSettings();

    // The display cycle and the command queue.
    void UpdateTimerTimer();
    // False when not connected or another command is already waiting.
    bool QueueCommand(const QString &command, const ReplySink &sink = {});
    void ShowSecondMode(const QString &reply);
    void UpdateMinMaxBargraph();

    // Keys.
    void ShiftButtonClick();
    void Function2ButtonClick();
    void HoldButtonClick();
    void BargraphBackgroundClick();
    void MinRdgDblClick();
    void MaxRdgDblClick();
    void sendKey(CommandKey key);

    // Connecting and disconnecting.
    void Connect();
    void Disconnect();
    void PowerButtonClick();
    void ConnectMenuClick();
    void DisconnectMenuClick();
    void SettingsMenuClick();

    WindowPlace loggerPlace() const { return {LoggerLeft, LoggerTop, LoggerWidth, LoggerHeight, false}; }
    WindowPlace graphPlace() const { return {GraphLeft, GraphTop, GraphWidth, GraphHeight, false}; }

    // What passes to and from the link thread; it outlives every connection.
    std::shared_ptr<HandOver> Link;
    // The data logger: the log, its counters and the run. Its run flag is published to the
    // hand-over wherever it changes, for the poll loop.
    LogRun Logging;

    // State, in declaration order. The flags the poll loop reads live in the hand-over.
    bool &LoggingRunning = Logging.LoggingRunning;
    SharedFlag &SecondaryMode = Link->secondaryMode;
    int ConnectionState = Disconnected;
    ConnectionSettings Connection;
    // The settings of the link in use, as it was opened; the indicator describes this one.
    ConnectionSettings ActiveConnection;
    // Connected, the link lost and being tried again (with reconnection on).
    bool LinkReconnecting = false;
    int iLogInterval = 0;
    int LoggerLeft = 0, LoggerTop = 0, LoggerWidth = 0, LoggerHeight = 0;
    int GraphLeft = 0, GraphTop = 0, GraphWidth = 0, GraphHeight = 0;

    QString strIDN;
    QString ConnectTarget;
    bool TraceEnabled = false;

    // Panel state.
    bool ShiftActive = false;
    bool HoldActive = false;
    int MainFunction = 0;
    int SecondFunction = 0;
    bool Autoranging = false;
    QString RangeText;
    ReadingDisplay Display;
    BargraphState Bar;

    // Display cycle: the timer runs while connected; the cycle decides, the window applies.
    QTimer *UpdateTimer = nullptr;
    DisplayCycle Cycle;

    // Components, named as on the panel.
    QWidget *Panel = nullptr;
    QPlainTextEdit *DebugMemo = nullptr;
    StatusBarStrip *StatusBar = nullptr;
    StatusLabel *Status = nullptr;
    QLabel *ConnectionStatus = nullptr;
    QLabel *CurrentReading = nullptr, *UnitsLabel = nullptr, *SubReadingLabel = nullptr, *SubReadingUnitsLabel = nullptr;
    QLabel *RangeLabel = nullptr, *RangeRdg = nullptr, *AutoManLabel = nullptr, *ReadRateLabel = nullptr, *LimitFactorLabel = nullptr,
           *MinRdg = nullptr, *MaxRdg = nullptr, *BarMaxLabel = nullptr, *BarMinLabel = nullptr, *ReceiveLabel = nullptr,
           *SendLabel = nullptr, *ConnectLabel = nullptr;
    PanelShape *ScreenBackground = nullptr, *BargraphBackground = nullptr, *Bargraph = nullptr, *ZeroLine = nullptr,
               *BargraphMarkerMin = nullptr, *BargraphMarkerMax = nullptr, *GraticuleLeftEnd = nullptr, *GraticuleRightEnd = nullptr,
               *RxLED = nullptr, *TxLED = nullptr, *PowerButton = nullptr;
    QProgressBar *ProgBar = nullptr;
    PanelShape *VdcButton = nullptr, *VacButton = nullptr, *OhmsButton = nullptr, *HzButton = nullptr, *HoldButton = nullptr,
               *IdcButton = nullptr, *IacButton = nullptr, *ContinuityButton = nullptr, *CapButton = nullptr, *DegButton = nullptr,
               *VacVdc = nullptr, *IacIdc = nullptr, *Function2Button = nullptr, *RangeUpButton = nullptr, *RangeAutoButton = nullptr,
               *RangeDownButton = nullptr, *ShowListButton = nullptr, *ShowGraphButton = nullptr, *ManLogButton = nullptr,
               *RunStopButton = nullptr, *ShiftButton = nullptr, *NullButton = nullptr;
    PanelShape *Vdc_LED = nullptr, *Vac_LED = nullptr, *Ohms_LED = nullptr, *Hz_LED = nullptr, *Hold_LED = nullptr, *Idc_LED = nullptr,
               *Iac_LED = nullptr, *Continuity_LED = nullptr, *Cap_LED = nullptr, *Deg_LED = nullptr;
    PanelShape *VacVdcLine1 = nullptr, *VacVdcLine2 = nullptr, *IacIdcLine1 = nullptr, *IacIdcLine2 = nullptr;

    QMenu *FileMenu = nullptr, *ConnectionMenu = nullptr, *LoggingMenu = nullptr;
    QAction *ExportAllMenu = nullptr, *ExportSelMenu = nullptr, *ImportMenu = nullptr, *DownloadLogMenu = nullptr, *ExitMenu = nullptr,
            *SettingsMenu = nullptr, *ConnectMenu = nullptr, *DisconnectMenu = nullptr, *LoggingSettingsMenu = nullptr,
            *LoggingShowLogMenu = nullptr, *LoggingShowGraphMenu = nullptr, *LoggingSaveGraphMenu = nullptr;

    TSettingsForm *SettingsForm = nullptr;
    TLoggerForm *LoggerForm = nullptr;
    TGraphForm *GraphForm = nullptr;
    TLoggerSettingsForm *LoggerSettingsForm = nullptr;

    // The link thread of the current connection.
    UpdateThread *UpdaterThread = nullptr;

    void ExitMenuClick();
    // Asks before losing a running or unsaved log; calls mayClose once the window may close.
    void FormCloseQuery(const std::function<void()> &mayClose);
    void FormClose();
    // Writes the settings as the close is allowed; a failure asks whether to exit anyway.
    void saveSettingsBeforeClose(const std::function<void()> &mayClose);
    // The logger.
    void ClearLog();
    void ResetGraph();
    void SetLogging(bool run);
    void RunStopButtonClick();
    void ManLogButtonClick();
    void LogSettingsActionExecute();
    void LogStatisticsActionExecute();
    // Shows the log table window, beside this window the first time when it has no place yet.
    void ShowLogTable();
    LogTableModel *LogModel = nullptr;
    LogViewUpdater *LogUpdater = nullptr;
    std::unique_ptr<TLogStatisticsForm> LogStatisticsForm;
    QAction *LoggingStatisticsMenu = nullptr;

    // The log's files: export, import, the meter's own log, the crash journal.
    void ExportAllMenuClick();
    void ImportMenuClick();
    void DownloadActionExecute();
    void ProcessDownloadedLog(MeterLogParser &parser);
    // Refills the graph with the points of the whole log, gathered beforehand.
    void RebuildGraph(const GraphPoints &points);
    // A log file is being written or read, or the meter's log is on its way: the log stays as it is.
    bool logBusy() const;
    BackgroundTask *LogFileTask = nullptr;
    // Keeps the crash journal of the log in folder, and offers the log a previous run left there.
    void startJournal(const QString &folder);
    std::unique_ptr<LogJournal> Journal;

    void LoggerShowLogActionExecute();
    void LoggerShowGraphActionExecute();
    void ShowListButtonDblClick();
    void ShowGraphButtonDblClick();
    void LoggingSaveGraphMenuClick();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QList<QWidget *> secondaryWindows() const;
    void buildPanel();
    void buildMenus();
    void connectKeys();
    void showReplies(const TakenReplies &replies);
    bool reportsNewFunction(const QString &modeReply) const;
    void showReading(int slot, QLabel *text, QLabel *units);
    void applyParseOutcome(const ParseOutcome &outcome);
    void refreshPanel() { SetConnectionState(ConnectionState); }
    void FormCreate();
    void applyPanelKeys(const PanelKeysView &view);
    void applyMode(const ModeView &view);
    void setShift(bool active);
    void setSecondaryMode(bool active);
    void setLabelText(QLabel *label, const QString &text);
    PanelShape *key(PanelKey k) const;
    void startLinkThread();
    void linkIdentified(const QString &text);
    void linkClosed(const QString &message);
    void linkLost();
    void linkRegained(const QString &text);
    void resetPanel();
    void applyLamps();
    void applyConnectionSettings(const ConnectionSettings &settings);
    void buildLogging();
    void attachLogWindows();
    void runLoggingStep(bool mainReplyTaken);
    void toggleLogging();
    void placeLoggerBesideMainWindow();
    void buildLogFiles();
    ColumnOrder currentColumnOrder() const;
    void startLogFileTask(qint64 progressBarFrom, BackgroundTask::Work work);
    void showLogFileProgress();
    void logFileTaskEnded();
    void exportFinished(const QString &error);
    void importChosen(const QString &path);
    void importFinished(const QString &path, LogFileRead &read);
    void startDownload();
    void followDownload(const std::optional<CommandAnswer> &answer);
    void replaceLog(LogStore &&log, const GraphPoints &points);
    void journalAppended(qsizetype from);
    void reportJournal(const std::optional<QString> &text);
    void offerJournalRecovery();
    void askToRecover(const std::shared_ptr<LogFileRead> &read, const QDateTime &lastReading, qint64 wholeBytes);

    bool connectPending_ = false;
    bool closeAllowed_ = false;
    // The lamps of the current (or last) link thread, and the frame timer that follows them.
    std::shared_ptr<LampLatch> lamps_;
    QTimer *lampFrame_ = nullptr;

    QString settingsPath_;
    SettingsLoad settingsLoad_; // what start-up restored
    QSize screenSize_;

    std::shared_ptr<MeterLogParser> meterLog_; // the download under way
    QTimer *logFileProgress_ = nullptr;
    qint64 progressBarFrom_ = 0; // the size of work above which the progress bar shows
    bool recoveryPending_ = false;
};
