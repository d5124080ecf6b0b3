// The front-panel keys.
#include "gui/ControlForm.h"
#include "gui/PanelShape.h"

#include <QEvent>
#include <QLabel>

// Connects the panel's clickable shapes to their handlers; the two reading labels get a
// double-click handler through this window's event filter instead.
void TControlForm::connectKeys()
{
    const std::pair<PanelShape *, CommandKey> commandKeys[] = {
        {VdcButton, CommandKey::Vdc},
        {VacButton, CommandKey::Vac},
        {VacVdc, CommandKey::VacVdc},
        {IdcButton, CommandKey::Idc},
        {IacButton, CommandKey::Iac},
        {IacIdc, CommandKey::IacIdc},
        {OhmsButton, CommandKey::Ohms},
        {ContinuityButton, CommandKey::Continuity},
        {HzButton, CommandKey::Hz},
        {CapButton, CommandKey::Cap},
        {DegButton, CommandKey::Deg},
        {NullButton, CommandKey::Null},
        {RangeUpButton, CommandKey::RangeUp},
        {RangeAutoButton, CommandKey::RangeAuto},
        {RangeDownButton, CommandKey::RangeDown},
    };
    // The init-capture gives each lambda its own copy of the key, so every shape sends its own
    // command after the loop has ended.
    for (const auto &[shape, key] : commandKeys)
        connect(shape, &PanelShape::clicked, this, [this, key = key] { sendKey(key); });
    connect(ShiftButton, &PanelShape::clicked, this, &TControlForm::ShiftButtonClick);
    connect(Function2Button, &PanelShape::clicked, this, &TControlForm::Function2ButtonClick);
    connect(HoldButton, &PanelShape::clicked, this, &TControlForm::HoldButtonClick);
    connect(BargraphBackground, &PanelShape::clicked, this, &TControlForm::BargraphBackgroundClick);
    // The labels have no double-click signal, so this window watches their events; see
    // eventFilter.
    MinRdg->installEventFilter(this);
    MaxRdg->installEventFilter(this);
}

bool TControlForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == MinRdg)
            MinRdgDblClick();
        else if (watched == MaxRdg)
            MaxRdgDblClick();
    }
    // The double click is passed on and not consumed, so the labels and the base class still see
    // it.
    return QMainWindow::eventFilter(watched, event);
}

void TControlForm::sendKey(CommandKey key)
{
    // The command depends on the key and on the panel's state: secondary mode, shift, main
    // function and autoranging; an empty result sends nothing.
    const std::optional<QString> command = commandForKey(key, {SecondaryMode, ShiftActive, MainFunction, Autoranging});
    // The result of QueueCommand is ignored: while disconnected, or while another command waits,
    // the key press is dropped, with at most a trace line.
    if (command)
        QueueCommand(*command);
    // Shifted Vac sends its shifted command and releases shift, whether or not the queue took it.
    if (key == CommandKey::Vac && !SecondaryMode && ShiftActive)
        setShift(false);
}

void TControlForm::setShift(bool active)
{
    ShiftActive = active;
    ShiftButton->setFill(active ? PanelColors::ShiftOn : PanelColors::ShiftOff);
    // Redraws the panel so the rest of it reflects the new shift state.
    refreshPanel();
}

void TControlForm::setSecondaryMode(bool active)
{
    SecondaryMode = active;
    Function2Button->setFill(active ? PanelColors::Latched : PanelColors::Function2Off);
    refreshPanel();
}

void TControlForm::ShiftButtonClick()
{
    if (ConnectionState != Connected)
        return;
    // Shift and secondary mode exclude each other: turning one on first clears the other, as
    // Function2ButtonClick does the other way round.
    if (SecondaryMode)
        setSecondaryMode(false);
    setShift(!ShiftActive);
}

void TControlForm::Function2ButtonClick()
{
    if (ConnectionState != Connected)
        return;
    if (ShiftActive)
        setShift(false);
    setSecondaryMode(!SecondaryMode);
}

void TControlForm::HoldButtonClick()
{
    if (ConnectionState != Connected)
        return;
    // Hold only stops showReplies from updating the reading labels; readings are still parsed and
    // logged.
    HoldActive = !HoldActive;
    refreshPanel();
}
