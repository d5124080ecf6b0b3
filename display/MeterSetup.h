#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The main function a run asks for, as the panel's keys send it: "VDC", "VAC", "VAC;DB" (the
// shifted VAC key), "VACDC", "IDC", "IAC", "IACDC", "OHMS", "CONT", "DIODE", "FREQ", "CAP",
// "TEMPC", "TEMPF", in any letter case. Nothing for any other text.
std::optional<QString> mainFunctionCommand(const QString &function);
QStringList mainFunctionCommands();

// The range a run asks for, as the range keys send it: "auto" gives AUTO; "up" or "down", with a
// count of presses from 1 to 9 ("up 2", "down3"), gives RANGEUP or RANGEDOWN that many times.
std::optional<QStringList> rangeCommands(const QString &range);

// The meter set up before a run: the function and range commands, one after the other, each sent
// once the one before has been answered; then the meter's mode shows whether it took them. The mode
// is reported when it changes, and its query comes after the reading's in each poll cycle: the
// mode last reported by the third poll cycle after the last answer is the meter's.
class MeterSetup {
public:
    enum class State { Sending, Checking, Done, Refused };

    MeterSetup() = default;
    MeterSetup(const QString &functionCommand, const QStringList &rangeCommands);

    State state() const { return state_; }
    // The next command to send; nothing once all were handed out.
    std::optional<QString> nextCommand();
    // The last command was answered: the mode is checked a few poll cycles on.
    void allAnswered();
    // The main display's mode as last reported.
    void modeReply(const QString &reply) { mode_ = reply; }
    // A poll cycle's reading came.
    void pollCycle();
    // Why the meter is taken to have refused: "The meter did not take FREQ: it measures VDC".
    QString refusal() const { return refusal_; }

private:
    QStringList commands_;
    qsizetype next_ = 0;
    int expectedFunction_ = 0; // as the mode reply's function index; 0 checks no function
    std::optional<bool> expectedAuto_;
    QString mode_;
    int cyclesSeen_ = 0;
    State state_ = State::Done;
    QString refusal_;
};
