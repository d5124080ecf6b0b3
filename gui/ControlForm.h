#pragma once

#include "acquisition/DisplayCycle.h"
#include "acquisition/HandOver.h"
#include "common/ConnectionTypes.h"
#include "common/DisplaySlots.h"
#include "common/WindowPlace.h"
#include "gui/KeyFocusKeeper.h"
#include "display/Bargraph.h"
#include "display/KeyCommands.h"
#include "display/ModePresentation.h"
#include "display/PanelKeys.h"
#include "display/ReadingParser.h"
#include "logging/CsvExport.h"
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
class QPushButton;
class QTimer;
class LampLatch;
class LogBook;
class LogTableModel;
class LogViewUpdater;
class PanelShape;
class StatusBarStrip;
class StatusLabel;
class TGraphForm;
class TLogStatisticsForm;
class TLoggerForm;
class TLoggerSettingsForm;
class TSettingsForm;
class UpdateThread;

struct ControlFormOptions {
    QString settingsPath; // the settings file read at start and written at close
    bool trace = false;   // show the debug trace
    QSize screenSize;     // the screen restored windows are kept on
    // What passes to and from the link thread, and the log; the window makes its own when not given.
    std::shared_ptr<HandOver> handOver{};
    LogBook *logBook = nullptr; // outlives the window
    // The display cycle's clock (milliseconds); the system's monotonic clock when empty.
    DisplayCycle::Clock cycleClock{};
};

// The main window: the meter's front panel, its menus and status line. It routes: the link thread
// polls, the display cycle and the panel rules decide, the log book keeps the log and its files.
class TControlForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TControlForm(const ControlFormOptions &options);
    ~TControlForm() override;

    // The other windows, created after this one.
    void attachWindows(TSettingsForm *settings, TLoggerForm *logger, TGraphForm *graph, TLoggerSettingsForm *loggerSettings);
    // Keeps the crash journal of the log in folder, and offers the log a previous run left there.
    void startJournal(const QString &folder);

    void StatusMessage(const QString &text);
    void WriteTrace(const QString &text);
    void SetConnectionState(TConnectionState state);
    TConnectionState connectionState() const { return ConnectionState; }
    void UpdateConnectHint();
    void ShowMainMode(const QString &reply);
    void RefreshPanelKeys();
    bool LoadSettings(const QString &path);
    // Writes the settings file; returns an error text naming the file and the reason, empty on success.
    QString SaveSettings();

    // The connection settings, as the settings dialog shows and confirms them.
    const ConnectionSettings &connectionSettings() const { return Connection; }
    void applyConnectionSettings(const ConnectionSettings &settings);
    int logInterval() const { return iLogInterval; }
    // The identification reply of the last connection attempt.
    const QString &identification() const { return strIDN; }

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

    WindowPlace loggerPlace() const { return loggerPlace_; }
    WindowPlace graphPlace() const { return graphPlace_; }

    void ExitMenuClick();
    // Asks before stopping file work or losing a running or unsaved log; calls mayClose once the
    // window may close.
    void FormCloseQuery(const std::function<void()> &mayClose);
    void FormClose();

    // The logger.
    void ClearLog();
    void SetLogging(bool run);
    void RunStopButtonClick();
    void ManLogButtonClick();
    void LogSettingsActionExecute();
    void LogStatisticsActionExecute();
    // Shows the log table window, beside this window the first time when it has no place yet.
    void ShowLogTable();
    void LoggerShowLogActionExecute();
    void LoggerShowGraphActionExecute();
    void ShowListButtonDblClick();
    void ShowGraphButtonDblClick();
    void LoggingSaveGraphMenuClick();

    // The log's files: export, import, the meter's own log.
    void ExportAllMenuClick();
    void ImportMenuClick();
    void DownloadActionExecute();
    // A log file is being written or read, the meter's log is on its way, or a journal is offered:
    // the log stays as it is.
    bool logBusy() const;
    // The Cancel key beside the progress bar, and Esc: stops the file work or the download.
    void cancelLogWork();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The panel's layout tables, in PanelLayout.cpp.
    struct Layout;
    static void setLedAccessibleName(PanelShape *led, bool lit);
    PanelShape *functionLed(int index) const;
    PanelShape *key(PanelKey k) const;

    QList<QWidget *> secondaryWindows() const;
    void buildPanel();
    void buildMenus();
    void connectKeys();
    void FormCreate();
    void showReplies(const TakenReplies &replies);
    bool reportsNewFunction(const QString &modeReply) const;
    void showReading(int slot, QLabel *text, QLabel *units);
    void applyParseOutcome(const ParseOutcome &outcome);
    void refreshPanel() { SetConnectionState(ConnectionState); }
    void applyPanelKeys(const PanelKeysView &view);
    void applyMode(const ModeView &view);
    void setShift(bool active);
    void setSecondaryMode(bool active);
    void setLabelText(QLabel *label, const QString &text);
    void startLinkThread();
    void linkIdentified(const QString &text);
    void linkClosed(const QString &message);
    void linkLost();
    void linkRegained(const QString &text);
    void resetPanel();
    void applyLamps();
    // Writes the settings as the close is allowed; a failure asks whether to exit anyway.
    void saveSettingsBeforeClose(const std::function<void()> &mayClose);
    // Writes the settings as a settings dialog is confirmed, so a crash does not lose them; a
    // failure is reported.
    void saveConfirmedSettings();
    void askToStopLogWork(const std::function<void()> &stopped);

    void buildLogging();
    void attachLogWindows();
    void followLogBook();
    void runLoggingStep(bool mainReplyTaken);
    void toggleLogging();
    void placeLoggerBesideMainWindow();
    ColumnOrder currentColumnOrder() const;
    void showLogWorkProgress();
    void logWorkEnded();
    void exportChosen(const QString &path);
    void startDownload();
    void followDownload(const std::optional<CommandAnswer> &answer);
    void askToRecover(qsizetype readings, const QDateTime &lastReading);

    // What passes to and from the link thread; it outlives every connection.
    std::shared_ptr<HandOver> Link;
    // The log: its rows, run, journal and files.
    std::unique_ptr<LogBook> ownLogBook_;
    LogBook &book_;

    // State. The flags the poll loop reads live in the hand-over.
    SharedFlag &SecondaryMode = Link->secondaryMode;
    TConnectionState ConnectionState = Disconnected;
    ConnectionSettings Connection;
    // The settings of the link in use, as it was opened; the indicator describes this one.
    ConnectionSettings ActiveConnection;
    // Connected, the link lost and being tried again (with reconnection on).
    bool LinkReconnecting = false;
    int iLogInterval = 0;
    WindowPlace loggerPlace_;
    WindowPlace graphPlace_;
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
    QPushButton *ProgCancelButton = nullptr;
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
            *LoggingShowLogMenu = nullptr, *LoggingShowGraphMenu = nullptr, *LoggingSaveGraphMenu = nullptr,
            *LoggingStatisticsMenu = nullptr;

    TSettingsForm *SettingsForm = nullptr;
    TLoggerForm *LoggerForm = nullptr;
    TGraphForm *GraphForm = nullptr;
    TLoggerSettingsForm *LoggerSettingsForm = nullptr;
    std::unique_ptr<TLogStatisticsForm> LogStatisticsForm;
    LogTableModel *LogModel = nullptr;
    LogViewUpdater *LogUpdater = nullptr;

    // The link thread of the current connection.
    UpdateThread *UpdaterThread = nullptr;

    KeyFocusKeeper keyFocus_;
    bool connectPending_ = false;
    bool closeAllowed_ = false;
    // The lamps of the current (or last) link thread, and the frame timer that follows them.
    std::shared_ptr<LampLatch> lamps_;
    QTimer *lampFrame_ = nullptr;

    QString settingsPath_;
    SettingsLoad settingsLoad_; // what start-up restored
    QSize screenSize_;

    QTimer *logWorkProgress_ = nullptr;
};
