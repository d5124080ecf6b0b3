// The display update cycle: replies from the link thread into the panel.
#include "acquisition/HandOver.h"
#include "acquisition/TimeSpan.h"
#include "app/ControlForm.h"
#include "app/PanelShape.h"
#include "link/Commands.h"
#include "logging/MeterLogParser.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

// Copies of the replies taken from the link thread under its mutex, so parsing and drawing happen
// after the lock is released; each text is only meaningful when its flag is set.
struct TakenReplies {
    bool mainNew = false;
    bool secondNew = false;
    bool modeChanged = false;
    QString main, second, mode;
};

// QLabel breaks lines on "\n" alone, so "mV\r\nAC" becomes "mV\nAC".
QString labelText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

// Holds at most one command until the next tick hands it over; a second call before then is
// refused with a trace line. Returns whether the command was queued.
bool TControlForm::QueueCommand(const QString &command)
{
    if (ConnectionState != Connected)
        return false;
    if (!PendingCommand.isEmpty()) {
        WriteTrace(QStringLiteral("A command (") + PendingCommand + QStringLiteral(") is already queued!"));
        return false;
    }
    PendingCommand = command;
    return true;
}

void TControlForm::UpdateTimerTimer()
{
    if (ConnectionState != Connected) {
        // Invalidating the clock makes the first tick after connecting measure no gap, so a long
        // disconnected pause is never taken for an overrun.
        tickClock_.invalidate();
        return;
    }

    // A tick that came late, or a previous tick that overran its interval: this computer is the limit.
    const int previousInterval = UpdateTimer->interval();
    const qint64 sinceLastTick = tickClock_.isValid() ? tickClock_.restart() : (tickClock_.start(), 0);
    // Example: at a 100 ms interval, a tick 250 ms after the previous one (250 > 200) is an
    // overrun, and so is a previous tick whose own work took 120 ms (> 100).
    const bool overrun = sinceLastTick > 2 * previousInterval || lastTickWorkMs_ > previousInterval;
    QElapsedTimer work;
    work.start();

    int interval;
    {
        QMutexLocker lock(&Link->mutex);
        // The next interval starts from the link thread's loop time and grows 10 ms for each limit
        // found below.
        interval = Link->replies.loopTime;
    }

    // The counter runs 0..9, so the rate and limit labels change once every ten ticks; clearing
    // the text lets the next ten ticks report their own limit.
    if (TickCounter == 9) {
        TickCounter = 0;
        setLabelText(ReadRateLabel, readRateText(interval));
        setLabelText(LimitFactorLabel, LimitFactorText);
        LimitFactorText.clear();
    } else {
        ++TickCounter;
    }

    if (overrun) {
        LimitFactorText = QStringLiteral("PC");
        WriteTrace(QStringLiteral("Timer queue not cleared in time: %1ms").arg(std::max(sinceLastTick, lastTickWorkMs_)));
        interval += 10;
        Display.table.barLastReading = NoMinimum;
    }

    // While a command is waiting or in flight, handOverCommand decides: false means this tick
    // shows command progress, takes no readings and only resets the timer.
    if ((!PendingCommand.isEmpty() || CommandInFlight) && !handOverCommand()) {
        UpdateTimer->setInterval(interval);
        lastTickWorkMs_ = work.elapsed();
        return;
    }

    TakenReplies taken;
    {
        QMutexLocker lock(&Link->mutex);
        PollReplies &r = Link->replies;
        // A second or mode reply is only taken together with a new main reply; otherwise its flag
        // stays set and a later tick takes it.
        if (r.mainReplyNew) {
            taken.mainNew = true;
            taken.main = r.mainReply;
            r.mainReplyNew = false;
            if (r.secondReplyNew) {
                taken.secondNew = true;
                taken.second = r.secondReply;
                r.secondReplyNew = false;
            }
            if (r.modeChanged) {
                taken.modeChanged = true;
                taken.mode = r.modeReply;
                r.modeChanged = false;
            }
        }
    }

    if (taken.mainNew) {
        applyParseOutcome(ParseReading(Display, taken.main, SlotMain));
        // While held, the reading is still parsed into Display, so min, max and logging go on, but
        // the labels keep the held value.
        if (!HoldActive)
            showReading(SlotMain, CurrentReading, UnitsLabel);
        if (taken.secondNew && ConnectionState == Connected) {
            applyParseOutcome(ParseReading(Display, taken.second, SlotSub));
            if (!HoldActive)
                showReading(SlotSub, SubReadingLabel, SubReadingUnitsLabel);
        }
        UpdateMinMaxBargraph();
        if (taken.modeChanged) {
            if (SecondaryMode)
                ShowSecondMode(taken.mode);
            else
                ShowMainMode(taken.mode);
        }
    } else {
        // No fresh main reading: the tick slows by 10 ms and the limit is put on the meter ("HW"),
        // unless this ten-tick period already blamed this computer ("PC").
        interval += 10;
        if (LimitFactorText != QLatin1String("PC"))
            LimitFactorText = QStringLiteral("HW");
    }
    runLoggingStep(taken.mainNew);
    UpdateTimer->setInterval(interval);
    lastTickWorkMs_ = work.elapsed();
}

// Hands a queued command to the link thread and follows it; false while a command is in flight,
// when the tick shows its progress and no readings.
bool TControlForm::handOverCommand()
{
    // While logging runs, a queued command is dropped with a beep and true lets the tick take
    // readings as if none had been queued.
    if (LoggingRunning) {
        QApplication::beep();
        PendingCommand.clear();
        return true;
    }
    if (!CommandInFlight) {
        {
            QMutexLocker lock(&Link->mutex);
            // The command, the cleared result flag and the reply sink change under one lock, so
            // the link thread never pairs this command with another command's sink or result.
            Link->replies.commandSlot = PendingCommand;
            Link->replies.commandResultNew = false; // a late answer to an abandoned command is not this one's
            // The meter's log is parsed on the link thread as it arrives.
            if (PendingCommand == Commands::Log && meterLog_)
                Link->replies.commandReplySink = [parser = meterLog_](QByteArrayView bytes) { parser->feed(bytes); };
            else
                Link->replies.commandReplySink = nullptr;
        }
        CommandInFlight = true;
        // Moving the text out empties PendingCommand, so QueueCommand accepts the next one while
        // this one is in flight.
        CommandInProgress = std::exchange(PendingCommand, QString());
        commandClock_.start();
        return true;
    }

    bool answered = false;
    int meterLogCount = 0;
    {
        QMutexLocker lock(&Link->mutex);
        PollReplies &r = Link->replies;
        meterLogCount = r.meterLogCount;
        // The result flag is cleared as it is copied, so each answer ends exactly one command.
        if (r.commandResultNew) {
            answered = true;
            CommandReply = r.commandResult;
            r.commandResultNew = false;
        }
    }
    const bool log = CommandInProgress == Commands::Log;
    if (answered) {
        CommandInFlight = false;
        if (log && meterLogCount < 1)
            StatusMessage(QStringLiteral("Log file is empty"));
        else if (log && meterLog_)
            ProcessDownloadedLog(*meterLog_);
    } else if (commandClock_.elapsed() > (log ? LogCommandTimeLimitMs : CommandTimeLimitMs)) {
        // The meter never confirmed the command: give up on it so the panel comes back to life.
        CommandInFlight = false;
        StatusMessage(QStringLiteral("No answer from the meter to ") + CommandInProgress + QStringLiteral(" - readings resume"));
    } else if (log) {
        StatusMessage(meterLogCount < 1 ? QStringLiteral("Log file is empty")
                                        : QStringLiteral("Retrieving data... please wait  ") + downloadProgressText(TickCounter)
                              + downloadCountText(meterLog_ ? meterLog_->records() : 0, meterLogCount));
    } else {
        StatusMessage(QStringLiteral("Processing command... please wait"));
    }
    // Once a log command has ended, answered or timed out, its parser is dropped so a later sink
    // cannot feed it, and the panel is redrawn.
    if (log && !CommandInFlight) {
        meterLog_.reset();
        refreshPanel();
    }
    Display.table.releaseUnitLocks();
    return false;
}

void TControlForm::applyParseOutcome(const ParseOutcome &outcome)
{
    if (!outcome.statusMessage.isEmpty())
        StatusMessage(outcome.statusMessage);
    if (!outcome.traceLine.isEmpty())
        WriteTrace(outcome.traceLine);
    // exchange clears the display's flag as it is read, so each request reaches the link exactly
    // once.
    if (std::exchange(Display.resyncNeeded, false))
        Link->resyncNeeded = true;
}

void TControlForm::showReading(int slot, QLabel *text, QLabel *units)
{
    setLabelText(units, labelText(Display.table.unitsText[slot]));
    setLabelText(text, Display.table.readingText[slot]);
}

void TControlForm::UpdateMinMaxBargraph()
{
    // Nothing is drawn without a valid main reading. Only the parts updateBargraph returns are
    // applied; empty optionals leave their widgets as they are.
    if (!Display.table.readingValid[SlotMain] || ConnectionState != Connected)
        return;
    const BargraphView view = updateBargraph(Bar, Display.table, Display.mainUnitsWord);
    if (view.minScaleLabel)
        setLabelText(BarMinLabel, labelText(*view.minScaleLabel));
    if (view.maxScaleLabel)
        setLabelText(BarMaxLabel, labelText(*view.maxScaleLabel));
    if (view.zeroLineWidth)
        ZeroLine->resize(*view.zeroLineWidth, ZeroLine->height());
    if (view.barLeft)
        Bargraph->move(*view.barLeft, Bargraph->y());
    if (view.barWidth)
        Bargraph->resize(*view.barWidth, Bargraph->height());
    if (view.maxMarkerWidth)
        BargraphMarkerMax->resize(*view.maxMarkerWidth, BargraphMarkerMax->height());
    if (view.minMarkerWidth)
        BargraphMarkerMin->resize(*view.minMarkerWidth, BargraphMarkerMin->height());
    if (view.maxLabel)
        setLabelText(MaxRdg, labelText(*view.maxLabel));
    if (view.minLabel)
        setLabelText(MinRdg, labelText(*view.minLabel));
    for (const QString &line : view.trace)
        WriteTrace(line);
}

void TControlForm::ShowSecondMode(const QString &reply)
{
    const ModeView view = secondModeView(reply);
    // The function index is stored before applyMode.
    SecondFunction = view.functionIndex;
    applyMode(view);
}

void TControlForm::BargraphBackgroundClick()
{
    cycleZoom(Bar);
}

void TControlForm::MinRdgDblClick()
{
    // Resets the held minimum to its sentinel, so the next reading becomes the new minimum.
    Display.table.minReading = NoMinimum;
}

void TControlForm::MaxRdgDblClick()
{
    Display.table.maxReading = NoMaximum;
}
