#include "QtPrinters.h"
#include "SimFixture.h"
#include "acquisition/HandOver.h"
#include "app/PanelShape.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The display cycle against the hand-over alone: the test plays the link thread's part.
class DisplayCycleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<TControlForm> form = makeControlForm(dir);

    void SetUp() override { form->SetConnectionState(Connected); }

    void deliver(const QString &main, const QString &second = {}, const QString &mode = {})
    {
        QMutexLocker lock(&form->Link->mutex);
        PollReplies &r = form->Link->replies;
        r.mainReply = main;
        r.mainReplyNew = true;
        if (!second.isEmpty()) {
            r.secondReply = second;
            r.secondReplyNew = true;
        }
        if (!mode.isEmpty()) {
            r.modeReply = mode;
            r.modeChanged = true;
        }
    }

    PollReplies replies()
    {
        QMutexLocker lock(&form->Link->mutex);
        return form->Link->replies;
    }

    void setLoopTime(int ms)
    {
        QMutexLocker lock(&form->Link->mutex);
        form->Link->replies.loopTime = ms;
    }
};

} // namespace

TEST_F(DisplayCycleTest, NothingHappensWhileNotConnected)
{
    form->SetConnectionState(Disconnected);
    form->PendingCommand = "VDC";
    deliver("1.00000e+00 VDC");
    form->UpdateTimerTimer();
    EXPECT_EQ(form->CurrentReading->text(), "--");
    EXPECT_EQ(form->UpdateTimer->interval(), 200);
    EXPECT_TRUE(replies().commandSlot.isEmpty());
    EXPECT_TRUE(replies().mainReplyNew);
}

TEST_F(DisplayCycleTest, ReadingsModeAndPacingOfEachTick)
{
    setLoopTime(120);
    deliver("1.23400e+00 VDC", "5.00200e+01 HZ", "VDC,10V,AUTO");
    form->UpdateTimerTimer();
    EXPECT_EQ(form->CurrentReading->text(), "1.23400");
    EXPECT_EQ(form->UnitsLabel->text(), "Vdc");
    EXPECT_EQ(form->SubReadingLabel->text(), "50.0200");
    EXPECT_EQ(form->SubReadingUnitsLabel->text(), "HZ");
    EXPECT_EQ(form->Vdc_LED->accessibleName(), "Vdc LED lit");
    EXPECT_EQ(form->UpdateTimer->interval(), 120);
    EXPECT_FALSE(replies().mainReplyNew);

    // No new reading: the meter is the limit; the next interval is 10 ms longer.
    form->UpdateTimerTimer();
    EXPECT_EQ(form->UpdateTimer->interval(), 130);
    EXPECT_EQ(form->LimitFactorText, "HW");
    setLoopTime(200);
    for (int i = 0; i < 8; ++i) {
        deliver("1.23400e+00 VDC");
        form->UpdateTimerTimer();
    }
    EXPECT_EQ(form->ReadRateLabel->text(), "5/s");
    EXPECT_EQ(form->LimitFactorLabel->text(), "HW");
}

TEST_F(DisplayCycleTest, SecondReplyWithoutMainReplyWaits)
{
    {
        QMutexLocker lock(&form->Link->mutex);
        form->Link->replies.secondReply = "5.00000e+01 HZ";
        form->Link->replies.secondReplyNew = true;
    }
    form->UpdateTimerTimer();
    EXPECT_TRUE(replies().secondReplyNew);
    EXPECT_EQ(form->SubReadingLabel->text(), "--");
}

TEST_F(DisplayCycleTest, CommandHandOverProgressAndAnswer)
{
    form->QueueCommand("OHMS");
    deliver("1.00000e+00 VDC");
    form->UpdateTimerTimer();
    EXPECT_EQ(replies().commandSlot, "OHMS");
    EXPECT_TRUE(form->CommandInFlight);
    EXPECT_EQ(form->CurrentReading->text(), "1.00000"); // readings are still taken in this tick

    form->QueueCommand("CAP"); // waits for the first one's answer
    deliver("2.00000e+00 VDC");
    form->UpdateTimerTimer();
    EXPECT_EQ(form->Status->text(), "Processing command... please wait");
    EXPECT_EQ(form->CurrentReading->text(), "1.00000");
    {
        QMutexLocker lock(&form->Link->mutex);
        form->Link->replies.commandSlot.clear();
        form->Link->replies.commandResult = "1";
        form->Link->replies.commandResultNew = true;
    }
    form->UpdateTimerTimer();
    EXPECT_FALSE(form->CommandInFlight);
    EXPECT_EQ(form->CommandReply, "1");
    form->UpdateTimerTimer();
    EXPECT_EQ(replies().commandSlot, "CAP");
}

TEST_F(DisplayCycleTest, LogTransferShowsAMovingMark)
{
    form->QueueCommand("LOG?");
    form->UpdateTimerTimer();
    {
        QMutexLocker lock(&form->Link->mutex);
        form->Link->replies.meterLogCount = 250;
    }
    QStringList shown;
    for (int i = 0; i < 11; ++i) {
        form->UpdateTimerTimer();
        shown << form->Status->text();
    }
    EXPECT_EQ(shown[0].left(31), "Retrieving data... please wait ");
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[0], shown[10]); // wraps after ten positions
    {
        QMutexLocker lock(&form->Link->mutex);
        form->Link->replies.meterLogCount = 0;
    }
    form->UpdateTimerTimer();
    EXPECT_EQ(form->Status->text(), "Log file is empty");
}

TEST_F(DisplayCycleTest, CommandsAreRefusedWhileLogging)
{
    form->LoggingRunning = true;
    form->QueueCommand("VDC");
    form->UpdateTimerTimer();
    EXPECT_TRUE(form->PendingCommand.isEmpty());
    EXPECT_TRUE(replies().commandSlot.isEmpty());
    EXPECT_FALSE(form->CommandInFlight);
}

TEST_F(DisplayCycleTest, AnOverrunTickMarksThisComputerAsTheLimit)
{
    form->TraceEnabled = true;
    setLoopTime(50);
    deliver("1.00000e+00 VDC");
    form->UpdateTimerTimer();
    QThread::msleep(150); // the window was busy for three intervals
    deliver("1.00000e+00 VDC");
    form->UpdateTimerTimer();
    EXPECT_EQ(form->LimitFactorText, "PC");
    EXPECT_TRUE(form->DebugMemo->toPlainText().contains("Timer queue not cleared in time: "));
    EXPECT_EQ(form->UpdateTimer->interval(), 60);
    form->UpdateTimerTimer(); // no new reading, but "PC" wins over "HW"
    EXPECT_EQ(form->LimitFactorText, "PC");
}
