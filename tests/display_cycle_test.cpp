#include "QtPrinters.h"
#include "acquisition/DisplayCycle.h"
#include "acquisition/HandOver.h"

#include <gtest/gtest.h>

namespace {

// The display cycle against the hand-over alone, on a clock the test moves: the test plays the
// timer and the poll loop.
class DisplayCycleTest : public ::testing::Test {
protected:
    qint64 now = 0;
    HandOver link;
    DisplayCycle cycle{[this] { return now; }};
    int interval = DisplayCycle::FirstIntervalMs;

    // The timer fires on time.
    TickResult tick()
    {
        now += interval;
        const TickResult result = cycle.tick(true, link);
        if (result.active)
            interval = result.nextIntervalMs;
        return result;
    }

    // A reading cycle of the poll loop.
    void deliver(const QString &main, const QString &second = {}, const QString &mode = {})
    {
        link.postMainReply(main);
        if (!second.isEmpty())
            link.postSecondReply(second);
        if (!mode.isEmpty())
            link.postModeReply(mode);
    }

    // The poll loop sends the command in the slot and posts the meter's answer.
    void answer(const QString &reply)
    {
        const std::optional<HandedCommand> command = link.command();
        ASSERT_TRUE(command);
        link.postResult(command->id, reply);
    }
};

} // namespace

TEST_F(DisplayCycleTest, NothingHappensWhileNotConnected)
{
    cycle.queueCommand("VDC");
    deliver("1.00000e+00 VDC");
    const TickResult result = cycle.tick(false, link);
    EXPECT_FALSE(result.active);
    EXPECT_FALSE(result.newMainReply());
    EXPECT_FALSE(link.command());
    EXPECT_EQ(cycle.pendingCommand(), "VDC");
    EXPECT_TRUE(link.takeReplies().main);
}

TEST_F(DisplayCycleTest, TakesReadingsAndModeAndPacesItselfByThePollLoop)
{
    link.setLoopTime(120);
    deliver("1.23400e+00 VDC", "5.00200e+01 HZ", "VDC,10V,AUTO");
    TickResult result = tick();
    EXPECT_TRUE(result.newMainReply());
    EXPECT_EQ(result.replies.main, "1.23400e+00 VDC");
    EXPECT_EQ(result.replies.second, "5.00200e+01 HZ");
    EXPECT_EQ(result.replies.mode, "VDC,10V,AUTO");
    EXPECT_EQ(result.nextIntervalMs, 120);
    EXPECT_FALSE(result.readRateText);
    EXPECT_TRUE(result.trace.isEmpty());

    // No new reading: the meter is the limit, and the next interval is 10 ms longer.
    result = tick();
    EXPECT_FALSE(result.newMainReply());
    EXPECT_EQ(result.nextIntervalMs, 130);

    link.setLoopTime(200);
    for (int i = 0; i < 7; ++i) {
        deliver("1.23400e+00 VDC");
        EXPECT_FALSE(tick().limitFactorText);
    }
    deliver("1.23400e+00 VDC");
    result = tick(); // the tenth
    EXPECT_EQ(result.readRateText, "5/s");
    EXPECT_EQ(result.limitFactorText, "HW");

    // The next ten ticks all bring a reading: nothing limited them.
    for (int i = 0; i < 9; ++i) {
        deliver("1.23400e+00 VDC");
        tick();
    }
    deliver("1.23400e+00 VDC");
    result = tick();
    EXPECT_EQ(result.readRateText, "5/s");
    EXPECT_EQ(result.limitFactorText, "");
}

TEST_F(DisplayCycleTest, SecondReplyWithoutMainReplyWaits)
{
    link.postSecondReply("5.00000e+01 HZ");
    EXPECT_FALSE(tick().replies.second);
    deliver("1.00000e+00 VDC");
    EXPECT_EQ(tick().replies.second, "5.00000e+01 HZ");
}

TEST_F(DisplayCycleTest, ALateTickMarksThisComputerAsTheLimit)
{
    link.setLoopTime(50);
    deliver("1.00000e+00 VDC");
    tick();
    now += 10; // a few milliseconds late is on time
    deliver("1.00000e+00 VDC");
    TickResult result = tick();
    EXPECT_TRUE(result.trace.isEmpty());
    EXPECT_EQ(result.nextIntervalMs, 50);

    now += 100; // the window was busy for two more intervals
    deliver("1.00000e+00 VDC");
    result = tick();
    EXPECT_EQ(result.trace, QStringList{"Timer queue not cleared in time: 150ms"});
    EXPECT_TRUE(result.redrawBargraph);
    EXPECT_EQ(result.nextIntervalMs, 60);

    // "PC" wins over "HW" for the rest of the ten ticks.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(tick().newMainReply());
    EXPECT_EQ(tick().limitFactorText, "PC");
}

TEST_F(DisplayCycleTest, CommandIsHandedOverFollowedAndAnswered)
{
    EXPECT_TRUE(cycle.queueCommand("OHMS"));
    deliver("1.00000e+00 VDC");
    TickResult result = tick();
    ASSERT_TRUE(link.command());
    EXPECT_EQ(link.command()->text, "OHMS");
    EXPECT_TRUE(cycle.commandInFlight());
    EXPECT_TRUE(result.newMainReply()); // readings are still taken in this tick
    EXPECT_FALSE(result.status);

    EXPECT_TRUE(cycle.queueCommand("CAP"));  // waits for the first one's answer
    EXPECT_FALSE(cycle.queueCommand("IDC")); // one waits already
    deliver("2.00000e+00 VDC");
    result = tick();
    EXPECT_EQ(result.status, "Processing command... please wait");
    EXPECT_TRUE(result.releaseUnitLocks);
    EXPECT_FALSE(result.newMainReply());

    answer("1");
    result = tick();
    ASSERT_TRUE(result.answer);
    EXPECT_EQ(result.answer->command, "OHMS");
    EXPECT_EQ(result.answer->reply, "1");
    EXPECT_EQ(result.status, ""); // the wait message goes with the wait
    EXPECT_TRUE(result.releaseUnitLocks);
    EXPECT_FALSE(cycle.commandInFlight());

    result = tick();
    EXPECT_EQ(link.command()->text, "CAP");
    EXPECT_FALSE(result.status);
}

TEST_F(DisplayCycleTest, LogTransferShowsAMovingMark)
{
    cycle.queueCommand("LOG?");
    tick();
    EXPECT_EQ(tick().status, "Log file is empty"); // the count is not known yet
    link.postLogCount(250);
    QStringList shown;
    for (int i = 0; i < 11; ++i)
        shown << *tick().status;
    EXPECT_EQ(shown[0].left(32), "Retrieving data... please wait  ");
    EXPECT_EQ(shown[0].mid(32).size(), 10);
    EXPECT_EQ(shown[0].count('|'), 1);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[0], shown[10]); // wraps after ten positions

    answer("1 1.00010e+00 VDC,");
    const TickResult result = tick();
    EXPECT_EQ(result.status, "");
    EXPECT_EQ(result.answer->command, "LOG?");
    EXPECT_EQ(result.answer->reply, "1 1.00010e+00 VDC,");
}

TEST_F(DisplayCycleTest, EmptyMeterLogIsReported)
{
    cycle.queueCommand("LOG?");
    tick();
    link.postLogCount(0);
    answer("--");
    const TickResult result = tick();
    EXPECT_EQ(result.status, "Log file is empty");
    EXPECT_EQ(result.answer->reply, "--");
}

TEST_F(DisplayCycleTest, CommandsAreRefusedWithABeepWhileLogging)
{
    link.loggingRunning = true;
    cycle.queueCommand("VDC");
    deliver("1.00000e+00 VDC");
    TickResult result = tick();
    EXPECT_TRUE(result.beep);
    EXPECT_TRUE(result.newMainReply());
    EXPECT_TRUE(cycle.pendingCommand().isEmpty());
    EXPECT_FALSE(link.command());
    EXPECT_FALSE(cycle.commandInFlight());
    EXPECT_FALSE(tick().beep); // once per refused command
}

struct TimeLimitCase {
    const char *command;
    int limitMs;
};

class CommandTimeLimit : public DisplayCycleTest, public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(CommandTimeLimit, UnansweredCommandIsGivenUpAndReadingsResume)
{
    const QString command = QLatin1String(GetParam().command);
    link.postLogCount(3);
    cycle.queueCommand(command);
    tick();
    const qint64 handedOver = now;
    now = handedOver + GetParam().limitMs;
    EXPECT_TRUE(cycle.tick(true, link).status->contains("please wait"));
    EXPECT_TRUE(cycle.commandInFlight());

    now += 1;
    const TickResult result = cycle.tick(true, link);
    EXPECT_EQ(result.status, "No answer from the meter to " + command + " - readings resume");
    EXPECT_FALSE(result.answer);
    EXPECT_FALSE(cycle.commandInFlight());
    deliver("1.00000e+00 VDC");
    EXPECT_TRUE(tick().newMainReply());
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTimeLimit, ::testing::Values(TimeLimitCase{"CAP", 8000}, TimeLimitCase{"LOG?", 70000}),
                         [](const ::testing::TestParamInfo<TimeLimitCase> &info) { return info.param.limitMs == 8000 ? "Key" : "Log"; });

TEST_F(DisplayCycleTest, LateAnswerOfAGivenUpCommandAnswersNothing)
{
    cycle.commandTimeLimitMs = 1000;
    cycle.queueCommand("CAP");
    tick();
    const HandedCommand abandoned = *link.command(); // the loop is sending it; the meter is slow
    now += 1000;
    EXPECT_EQ(tick().status, "No answer from the meter to CAP - readings resume");

    cycle.queueCommand("OHMS");
    tick();
    link.postResult(abandoned.id, "1");      // CAP's answer arrives at last
    EXPECT_EQ(link.command()->text, "OHMS"); // still to be sent
    TickResult result = tick();
    EXPECT_FALSE(result.answer);
    EXPECT_EQ(result.status, "Processing command... please wait");

    answer("1");
    result = tick();
    ASSERT_TRUE(result.answer);
    EXPECT_EQ(result.answer->command, "OHMS");
}

TEST_F(DisplayCycleTest, ResetDropsTheCommandsAndStartsThePacingAfresh)
{
    cycle.queueCommand("CAP");
    tick();
    cycle.queueCommand("OHMS");
    now += 5000; // the connection ended long ago
    cycle.reset();
    EXPECT_TRUE(cycle.pendingCommand().isEmpty());
    EXPECT_FALSE(cycle.commandInFlight());
    deliver("1.00000e+00 VDC");
    const TickResult result = cycle.tick(true, link);
    EXPECT_TRUE(result.trace.isEmpty()); // the first tick of a connection is never late
    EXPECT_TRUE(result.newMainReply());
}

TEST_F(DisplayCycleTest, AReplyToASinkIsGivenUpOnlyAfterItsSilence)
{
    QByteArray received;
    qint64 records = 0;
    cycle.queueCommand("LOG?",
                       {[&](QByteArrayView bytes) {
                            received += bytes;
                            return true;
                        },
                        [&] { return records; }});
    tick();
    const std::optional<HandedCommand> command = link.command();
    ASSERT_TRUE(command && command->replySink);
    link.postLogCount(4000);
    // Four minutes of a slow line: a record now and then keeps the command alive.
    for (int second = 0; second < 240; second += 10) {
        now += 10'000;
        command->replySink("1 1.00010e+00 VDC,");
        ++records;
        const TickResult result = cycle.tick(true, link);
        ASSERT_TRUE(cycle.commandInFlight()) << second;
        EXPECT_TRUE(result.status->endsWith(QStringLiteral("  %1 of 4000 records").arg(records))) << result.status->toStdString();
    }
    EXPECT_EQ(received.size(), 24 * 18);
    now += cycle.logCommandTimeLimitMs;
    EXPECT_TRUE(cycle.tick(true, link).status->contains("please wait"));
    now += 1;
    EXPECT_EQ(cycle.tick(true, link).status, "No answer from the meter to LOG? - readings resume");
    EXPECT_FALSE(cycle.commandInFlight());
}
