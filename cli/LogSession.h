#pragma once

#include "acquisition/DisplayCycle.h"
#include "acquisition/HandOver.h"
#include "cli/LogCommandLine.h"
#include "display/MeterSetup.h"
#include "display/ReadingParser.h"
#include "logging/LogBook.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class LogOutput;
class TerminalStatus;
class UpdateThread;

// How k472-log ends.
namespace ExitStatus {
inline constexpr int Done = 0;         // the run ended as asked (limits reached, stopped by a signal)
inline constexpr int OutputFailed = 1; // the output could not be written
inline constexpr int BadArguments = 2; // the command line cannot be used
inline constexpr int Unreachable = 3;  // the meter could not be reached, identified, or did not answer
inline constexpr int LinkLost = 4;     // the link was lost during the run and not regained
} // namespace ExitStatus

// One run of k472-log: the link thread connects and identifies the meter, the display cycle takes
// its replies at the pace of the poll loop, the reading parser reads them, and the log book records
// them at the interval as the window's does, each row going to the output as it is appended and
// then leaving memory, until the run's limits, a stop, or the end of the link. Or, instead of a
// run, the meter's own log downloaded into the log book and exported as the window exports it.
class LogSession : public QObject {
    Q_OBJECT
public:
    LogSession(const LogOptions &options, TerminalStatus &status, QObject *parent = nullptr);
    ~LogSession() override;

    void start();
    // SIGINT, SIGTERM: the run ends now with its output complete; the link closes without its pauses.
    void stop();

signals:
    void finished(int exitStatus);

private:
    void linkIdentified(const QString &text);
    void linkStatus(const QString &text);
    void linkEnding(int state);
    void linkFinished();
    void tick();
    void applyReplies(const TakenReplies &replies);
    // Sends the commands that set the meter up, one at a time, and checks that it took them;
    // false once the setup has failed and the session ends.
    bool setUpMeter(const TickResult &result);
    void startRun();
    void loggingStep(bool mainReplyTaken);
    void showProgress();
    void followDownload(const std::optional<CommandAnswer> &answer);
    bool writeRows();
    // Ends the run and its output now (once); the output's failure decides the status.
    void endRun();
    void end(int exitStatus, const QString &message = {});

    const LogOptions options_;
    TerminalStatus &status_;
    std::shared_ptr<HandOver> handOver_ = std::make_shared<HandOver>();
    UpdateThread *thread_ = nullptr;
    DisplayCycle cycle_;
    ReadingDisplay display_;
    LogBook book_;
    std::unique_ptr<LogOutput> output_;
    MeterSetup setup_;
    std::optional<QString> setupAwaiting_; // the setup command sent and not yet answered
    bool secondQueued_ = false;
    QTimer tick_;
    QTimer limit_;

    QString idn_;
    QString lastStatus_;   // the link's last report, the reason an attempt failed
    QString closeMessage_; // why the link closed, when it says
    bool identified_ = false;
    bool secondAnswered_ = false;
    bool runStarted_ = false;
    bool reconnecting_ = false;
    bool exporting_ = false;
    std::optional<int> exitStatus_; // set once the session is ending
};
