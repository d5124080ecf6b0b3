/*
 * Turns a run's requested function and range into meter commands, and follows their delivery and
 * confirmation. MeterSetup hands out the commands one at a time, waits for allAnswered, then
 * counts poll cycles. On the third cycle it compares the last mode reply with the expected
 * function and autorange state, and ends in Done or Refused with a reason.
 */
#include "display/MeterSetup.h"

#include "display/ModePresentation.h"

#include <QRegularExpression>

namespace {

// Several commands can share one function index: VAC and VAC;DB both report index 2.
struct FunctionRow {
    const char *command;
    int functionIndex; // as the mode reply shows the function
    const char *shown; // its name in the refusal
};

const FunctionRow functionRows[] = {
    {"VDC", 1, "VDC"},   {"VAC", 2, "VAC"},        {"VAC;DB", 2, "VAC"},   {"VACDC", 10, "V AC+DC"}, {"IDC", 3, "IDC"},
    {"IAC", 4, "IAC"},   {"IACDC", 11, "I AC+DC"}, {"OHMS", 5, "OHMS"},    {"CONT", 6, "CONT"},      {"DIODE", 7, "DIODE"},
    {"FREQ", 8, "FREQ"}, {"CAP", 9, "CAP"},        {"TEMPC", 12, "TEMPC"}, {"TEMPF", 13, "TEMPF"},
};

const FunctionRow *rowOf(const QString &command)
{
    for (const FunctionRow &row : functionRows)
        if (command.compare(QLatin1String(row.command), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

// The first row with the index wins, so index 2 is named "VAC".
QString shownFunction(int functionIndex)
{
    for (const FunctionRow &row : functionRows)
        if (row.functionIndex == functionIndex)
            return QLatin1String(row.shown);
    return QStringLiteral("an unknown function");
}

} // namespace

std::optional<QString> mainFunctionCommand(const QString &function)
{
    // Returns the table's own spelling, so "  vdc " gives "VDC".
    if (const FunctionRow *row = rowOf(function.trimmed()))
        return QLatin1String(row->command);
    return std::nullopt;
}

QStringList mainFunctionCommands()
{
    QStringList commands;
    for (const FunctionRow &row : functionRows)
        commands << QLatin1String(row.command);
    return commands;
}

std::optional<QStringList> rangeCommands(const QString &range)
{
    // Lowercasing lets "UP 2" match. The single-digit group rejects "up 0" and "up 10".
    const QString text = range.trimmed().toLower();
    if (text == QLatin1String("auto"))
        return QStringList{QStringLiteral("AUTO")};
    static const QRegularExpression steps(QStringLiteral(R"(^(up|down)\s*([1-9])?$)"));
    const QRegularExpressionMatch m = steps.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // "down3" gives three RANGEDOWN commands; a bare "up" gives one.
    const int presses = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    return QStringList(presses, m.captured(1) == QLatin1String("up") ? QStringLiteral("RANGEUP") : QStringLiteral("RANGEDOWN"));
}

MeterSetup::MeterSetup(const QString &functionCommand, const QStringList &rangeCommands)
{
    if (!functionCommand.isEmpty()) {
        commands_ << functionCommand;
        // A function missing from the table leaves expectedFunction_ at 0, so its result is not
        // checked.
        if (const FunctionRow *row = rowOf(functionCommand))
            expectedFunction_ = row->functionIndex;
    }
    commands_ << rangeCommands;
    // AUTO expects autoranging; up or down steps expect a fixed range. Without range commands, the
    // range is not checked.
    if (!rangeCommands.isEmpty())
        expectedAuto_ = rangeCommands.constFirst() == QLatin1String("AUTO");
    // With nothing to send, the setup is done at once.
    state_ = commands_.isEmpty() ? State::Done : State::Sending;
}

std::optional<QString> MeterSetup::nextCommand()
{
    if (state_ != State::Sending || next_ >= commands_.size())
        return std::nullopt;
    return commands_.at(next_++);
}

void MeterSetup::allAnswered()
{
    // Checking starts only after every command has been handed out and the last one answered.
    if (state_ == State::Sending && next_ >= commands_.size())
        state_ = State::Checking;
}

void MeterSetup::pollCycle()
{
    constexpr int CyclesToSettle = 3;
    // Cycles count only while checking; the third one decides.
    if (state_ != State::Checking || ++cyclesSeen_ < CyclesToSettle)
        return;
    const ModeView mode = mainModeView(mode_);
    const QString asked = commands_.join(QLatin1Char(' '));
    // The function is checked before the range. The reason lists all commands sent, as in "VDC
    // RANGEUP RANGEUP".
    if (expectedFunction_ != 0 && mode.functionIndex != expectedFunction_) {
        refusal_ = QStringLiteral("The meter did not take %1: it measures %2").arg(asked, shownFunction(mode.functionIndex));
        state_ = State::Refused;
    } else if (expectedAuto_ && mode.autoranging != *expectedAuto_) {
        refusal_ = QStringLiteral("The meter did not take %1: its range is %2")
                       .arg(asked, mode.autoranging ? QStringLiteral("automatic") : QStringLiteral("fixed"));
        state_ = State::Refused;
    } else {
        state_ = State::Done;
    }
}
