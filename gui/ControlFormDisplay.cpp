// The display update cycle: replies from the link thread into the panel.
#include "gui/ControlForm.h"
#include "gui/PanelShape.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

QString labelText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

bool TControlForm::QueueCommand(const QString &command, const ReplySink &sink)
{
    if (ConnectionState != Connected)
        return false;
    if (Cycle.queueCommand(command, sink))
        return true;
    WriteTrace(QStringLiteral("A command (") + Cycle.pendingCommand() + QStringLiteral(") is already queued!"));
    return false;
}

void TControlForm::UpdateTimerTimer()
{
    const TickResult tick = Cycle.tick(ConnectionState == Connected, *Link);
    if (!tick.active)
        return;
    UpdateTimer->setInterval(tick.nextIntervalMs);
    if (tick.readRateText)
        setLabelText(ReadRateLabel, *tick.readRateText);
    if (tick.limitFactorText)
        setLabelText(LimitFactorLabel, *tick.limitFactorText);
    for (const QString &line : tick.trace)
        WriteTrace(line);
    if (tick.redrawBargraph)
        Display.table.barLastReading = NoMinimum;
    if (tick.beep)
        QApplication::beep();
    if (tick.status)
        StatusMessage(*tick.status);
    if (tick.releaseUnitLocks)
        Display.table.releaseUnitLocks();
    followDownload(tick.answer);
    if (tick.newMainReply())
        showReplies(tick.replies);
    // The logging step: at most one record per tick, only with a new main reply, also while Hold
    // keeps the labels.
    runLoggingStep(tick.newMainReply());
}

void TControlForm::showReplies(const TakenReplies &replies)
{
    // The meter's own knob changed the function: readings come in new units, as after a key command.
    // The reading polled just before the mode may still carry the old units, so the lock is released
    // before this tick's readings and again after them.
    const bool newFunction = replies.mode && reportsNewFunction(*replies.mode);
    if (newFunction)
        Display.table.releaseUnitLocks();

    applyParseOutcome(ParseReading(Display, *replies.main, SlotMain));
    if (!HoldActive)
        showReading(SlotMain, CurrentReading, UnitsLabel);
    if (replies.second) {
        applyParseOutcome(ParseReading(Display, *replies.second, SlotSub));
        if (!HoldActive)
            showReading(SlotSub, SubReadingLabel, SubReadingUnitsLabel);
    }
    UpdateMinMaxBargraph();
    if (replies.mode) {
        if (SecondaryMode)
            ShowSecondMode(*replies.mode);
        else
            ShowMainMode(*replies.mode);
    }
    if (newFunction)
        Display.table.releaseUnitLocks();
}

// A mode reply naming another function than the one the panel shows (none at first, after connecting).
bool TControlForm::reportsNewFunction(const QString &modeReply) const
{
    const int shown = SecondaryMode ? SecondFunction : MainFunction;
    const int reported = (SecondaryMode ? secondModeView(modeReply) : mainModeView(modeReply)).functionIndex;
    return shown != 0 && reported != shown;
}

void TControlForm::applyParseOutcome(const ParseOutcome &outcome)
{
    if (!outcome.statusMessage.isEmpty())
        StatusMessage(outcome.statusMessage);
    if (!outcome.traceLine.isEmpty())
        WriteTrace(outcome.traceLine);
    if (std::exchange(Display.resyncNeeded, false))
        Link->requestResync();
}

void TControlForm::showReading(int slot, QLabel *text, QLabel *units)
{
    setLabelText(units, labelText(Display.table.unitsText[slot]));
    setLabelText(text, Display.table.readingText[slot]);
}

void TControlForm::UpdateMinMaxBargraph()
{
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
    SecondFunction = view.functionIndex;
    applyMode(view);
}

void TControlForm::BargraphBackgroundClick()
{
    cycleZoom(Bar);
}

void TControlForm::MinRdgDblClick()
{
    Display.table.minReading = NoMinimum;
}

void TControlForm::MaxRdgDblClick()
{
    Display.table.maxReading = NoMaximum;
}
