/*
 * Tests HandOver, the meeting point between the acquisition loop, which posts meter replies and
 * command results, and the display, which takes those replies and hands in commands. Replies are
 * taken together: a second reply waits for a main reply, a mode counts only when it changes, and a
 * command that went out makes readings posted earlier stale. Results are matched to the handed
 * command by id, so a late or untaken result is dropped. startConnection resets every piece of
 * this state.
 */
#include "QtPrinters.h"
#include "acquisition/HandOver.h"

#include <gtest/gtest.h>

TEST(HandOver, ReadingsAreTakenTogetherWithTheirFlags)
{
    HandOver link;
    link.postSecondReply("5.00000e+01 HZ");
    EXPECT_FALSE(link.takeReplies().second); // a second reply waits for its main reply

    link.postMainReply("1.00000e+00 VDC");
    link.postModeReply("VDC,10V,AUTO");
    // Main, second and mode come out together, and taking them clears them, so the next take has
    // no main reply.
    TakenReplies taken = link.takeReplies();
    EXPECT_EQ(taken.main, "1.00000e+00 VDC");
    EXPECT_EQ(taken.second, "5.00000e+01 HZ");
    EXPECT_EQ(taken.mode, "VDC,10V,AUTO");
    EXPECT_FALSE(link.takeReplies().main);

    link.postMainReply("1.00000e+00 VDC");
    link.postModeReply("VDC,10V,AUTO"); // unchanged
    taken = link.takeReplies();
    EXPECT_TRUE(taken.main);
    // No second reply was posted this time, and the mode repeated the last one, so neither counts
    // as news.
    EXPECT_FALSE(taken.second);
    EXPECT_FALSE(taken.mode);

    link.postMainReply(""); // no answer: nothing new
    EXPECT_FALSE(link.takeReplies().main);
}

TEST(HandOver, ACommandThatWentOutMakesEarlierReadingsStale)
{
    HandOver link;
    link.postMainReply("1.00000e+00 VDC");
    // Handing a command drops the main reply posted before it; a result with the command's id then
    // empties the command slot and is taken once.
    link.handCommand(1, "OHMS");
    link.postResult(1, "1");
    EXPECT_FALSE(link.takeReplies().main);
    EXPECT_FALSE(link.command());
    EXPECT_EQ(link.takeResult(1), (CommandReply{"1"}));
    EXPECT_FALSE(link.takeResult(1));
}

TEST(HandOver, LateResultOfAGivenUpCommandNeitherWipesNorAnswersTheNextOne)
{
    HandOver link;
    link.handCommand(1, "CAP");
    const HandedCommand sending = *link.command(); // the loop is sending it
    link.handCommand(2, "OHMS");                   // the display gave up on CAP
    // Id 1 no longer matches the handed command, so its result leaves command 2 waiting and is not
    // kept for id 1 either.
    link.postResult(sending.id, "1");              // CAP's answer comes in after all

    ASSERT_TRUE(link.command());
    EXPECT_EQ(link.command()->id, 2u);
    EXPECT_EQ(link.command()->text, "OHMS");
    EXPECT_FALSE(link.takeResult(2));
    EXPECT_FALSE(link.takeResult(1));

    link.postResult(2, "1");
    EXPECT_FALSE(link.command());
    EXPECT_EQ(link.takeResult(2), (CommandReply{"1"}));
}

TEST(HandOver, ANewCommandDropsAnUntakenResult)
{
    HandOver link;
    link.handCommand(1, "CAP");
    link.postResult(1, "1"); // answered after the display gave up
    link.handCommand(2, "OHMS");
    // Handing command 2 discards the result posted for command 1 that was never taken.
    EXPECT_FALSE(link.takeResult(1));
    EXPECT_FALSE(link.takeResult(2));
}

TEST(HandOver, EmptyResultEmptiesTheSlotWithoutAnAnswer)
{
    HandOver link;
    link.handCommand(1, "CAP");
    // An empty result frees the command slot but leaves no reply to take.
    link.postResult(1, "");
    EXPECT_FALSE(link.command());
    EXPECT_FALSE(link.takeResult(1));
}

TEST(HandOver, ANewConnectionStartsClean)
{
    HandOver link;
    link.postMainReply("1.00000e+00 VDC");
    link.postModeReply("VDC,10V,AUTO");
    link.handCommand(1, "VDC");
    link.setLoopTime(80);
    link.postLogCount(4);
    // This clears replies and the command, sets the loop time back to DefaultCycleMs and the log
    // count to 0, and forgets the last mode.
    link.startConnection();
    EXPECT_FALSE(link.takeReplies().main);
    EXPECT_FALSE(link.command());
    EXPECT_EQ(link.loopTime(), DefaultCycleMs);
    EXPECT_EQ(link.meterLogCount(), 0);
    link.postMainReply("1.00000e+00 VDC");
    link.postModeReply("VDC,10V,AUTO");
    EXPECT_EQ(link.takeReplies().mode, "VDC,10V,AUTO"); // the first mode of a connection is news
}

TEST(HandOver, TheReplySinkTravelsWithItsCommand)
{
    HandOver link;
    QByteArray taken;
    // The sink appends each chunk it is given and returns true; it is handed over together with
    // the command.
    link.handCommand(1, "LOG?", [&](QByteArrayView bytes) {
        taken += bytes;
        return true;
    });
    const std::optional<HandedCommand> command = link.command();
    ASSERT_TRUE(command && command->replySink);
    command->replySink("1 2 V,");
    EXPECT_EQ(taken, "1 2 V,");
    link.handCommand(2, "VDC");
    // A command handed without a sink carries none, so the previous command's sink does not carry
    // over.
    EXPECT_FALSE(link.command()->replySink);
}
