/*
 * Tests LampLatch, which gathers the Tx and Rx lamp changes and hands them to the window one frame
 * at a time through take(). set() returns true when a change should tell the window, which happens
 * on the first change after a quiet frame. take() reports a lamp lit if it was lit at any point
 * during the frame, and rest() tells whether the latch has fallen quiet.
 */
#include "acquisition/LampLatch.h"

#include <gtest/gtest.h>

namespace {

// One exchange as the link makes it: send, then wait for the reply.
void exchange(LampLatch &lamps)
{
    // Four changes per exchange: each lamp goes on, then off.
    lamps.set(LampLatch::Tx, true);
    lamps.set(LampLatch::Tx, false);
    lamps.set(LampLatch::Rx, true);
    lamps.set(LampLatch::Rx, false);
}

} // namespace

TEST(LampLatchTest, OnlyTheFirstChangeAfterAQuietFrameSignals)
{
    LampLatch lamps;
    EXPECT_TRUE(lamps.set(LampLatch::Tx, true));
    EXPECT_FALSE(lamps.set(LampLatch::Tx, false));
    // A hundred further exchanges within the same frame add no signal, and the single take reports
    // the frame changed.
    for (int i = 0; i < 100; ++i)
        exchange(lamps);
    EXPECT_TRUE(lamps.take().changed);
    EXPECT_FALSE(lamps.set(LampLatch::Rx, true)); // still followed frame by frame
}

TEST(LampLatchTest, ALampLitDuringAFrameShowsForThatFrameThenGoesDark)
{
    LampLatch lamps;
    exchange(lamps);
    const LampLatch::Frame lit = lamps.take();
    EXPECT_TRUE(lit.tx);
    EXPECT_TRUE(lit.rx);
    EXPECT_TRUE(lit.changed);

    const LampLatch::Frame quiet = lamps.take();
    EXPECT_FALSE(quiet.tx);
    EXPECT_FALSE(quiet.rx);
    EXPECT_FALSE(quiet.changed);
    EXPECT_TRUE(lamps.rest());
    EXPECT_TRUE(lamps.set(LampLatch::Tx, true)); // the window is told again
}

TEST(LampLatchTest, ALampStillBrightStaysBrightAcrossFrames)
{
    LampLatch lamps;
    lamps.set(LampLatch::Rx, true);
    EXPECT_TRUE(lamps.take().rx);
    const LampLatch::Frame waiting = lamps.take();
    EXPECT_TRUE(waiting.rx);
    EXPECT_FALSE(waiting.tx);
    EXPECT_FALSE(waiting.changed);
}

TEST(LampLatchTest, AChangeJustBeforeRestingKeepsTheWindowFollowing)
{
    LampLatch lamps;
    lamps.set(LampLatch::Tx, true);
    lamps.take();
    lamps.set(LampLatch::Tx, false);
    // A change after take() leaves the latch not at rest, so the next set does not signal, yet the
    // frame still reports changed.
    EXPECT_FALSE(lamps.rest());
    EXPECT_FALSE(lamps.set(LampLatch::Rx, true));
    EXPECT_TRUE(lamps.take().changed);
}
