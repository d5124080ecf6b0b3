#include "FormParts.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "acquisition/HandOver.h"
#include "gui/ControlForm.h"
#include "gui/PanelShape.h"
#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The connected panel against the simulator, over TCP (param false) or the pseudo-terminal (true).
class LivePanel : public FormWithSimulator<::testing::TestWithParam<bool>> {
protected:
    // The display cycle's clock runs this far ahead of the steady clock.
    std::atomic<qint64> clockAheadMs{0};

    LivePanel()
    {
        formOptions.cycleClock = [this, steady = DisplayCycle::steadyClock()] { return steady() + clockAheadMs; };
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormWithSimulator::SetUp());
        sim->meter().setSecondSource(ReadingSource::steady(0.5));
        ASSERT_NO_FATAL_FAILURE(connectToSimulator(GetParam()));
    }

    bool showsMain(const QString &text, const QString &units, int ms = 4000)
    {
        return QTest::qWaitFor(
            [&] { return label(*form, "CurrentReading")->text() == text && label(*form, "UnitsLabel")->text() == units; }, ms);
    }

    bool traceHas(const QString &line, int ms = 4000)
    {
        // The window keeps running meanwhile: its ticks hand the commands over.
        return QTest::qWaitFor([&] { return sim->trace().lines().contains(line); }, ms);
    }

    // The meter's own front panel changes the function, without the program knowing.
    void turnMeterKnob(const QByteArray &command) { sim->meter().handleLine(command, 0); }
};

} // namespace

TEST_P(LivePanel, ReadingsModeAndBargraphReachThePanel)
{
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    EXPECT_EQ(label(*form, "SubReadingLabel")->text(), "--");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shape(*form, "Vdc_LED")->stroke() == 0xFF00FF00u; }, 3000));
    EXPECT_EQ(label(*form, "RangeRdg")->text(), "10V");
    EXPECT_EQ(label(*form, "AutoManLabel")->text(), "AUTO");
    EXPECT_TRUE(lampLit(*form, "Vdc_LED"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(*form, "MinRdg")->text() == "1.5Vdc"; }, 3000));
    EXPECT_EQ(label(*form, "MaxRdg")->text(), "1.5Vdc");
    EXPECT_EQ(label(*form, "BarMinLabel")->text(), "1Vdc");
    EXPECT_EQ(label(*form, "BarMaxLabel")->text(), "2Vdc");
    EXPECT_EQ(shape(*form, "BargraphMarkerMin")->width(), 196);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(*form, "ReadRateLabel")->text().endsWith("/s"); }, 6000));
}

TEST_P(LivePanel, KeysReachTheMeterAndTheLedsFollow)
{
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    emit shape(*form, "OhmsButton")->clicked();
    ASSERT_TRUE(traceHas("OHMS;*OPC?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shape(*form, "Ohms_LED")->stroke() == 0xFF00FF00u; }, 3000));
    EXPECT_EQ(shape(*form, "Vdc_LED")->stroke(), 0xFF004400u);
    EXPECT_TRUE(showsMain("1.50000", "OHM"));
    EXPECT_EQ(label(*form, "RangeRdg")->text(), "100OHM");

    emit shape(*form, "RangeUpButton")->clicked();
    ASSERT_TRUE(traceHas("RANGEUP;*OPC?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(*form, "AutoManLabel")->text() == "FIXED"; }, 3000));
    emit shape(*form, "RangeAutoButton")->clicked();
    ASSERT_TRUE(traceHas("AUTO;*OPC?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(*form, "AutoManLabel")->text() == "AUTO"; }, 3000));

    // Shift then Vac: the shifted command, and shift released.
    form->ShiftButtonClick();
    EXPECT_EQ(shape(*form, "ShiftButton")->fill(), 0x660000FFu);
    EXPECT_FALSE(shape(*form, "VdcButton")->isEnabled());
    emit shape(*form, "VacButton")->clicked();
    EXPECT_EQ(shape(*form, "ShiftButton")->fill(), PanelColors::ShiftOff);
    EXPECT_TRUE(traceHas("VAC;DB;*OPC?"));
    EXPECT_TRUE(showsMain("3.5218", "DB"));
}

TEST_P(LivePanel, SecondDisplayPollsItsModeAndTakesTheSecondCommands)
{
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    form->Function2ButtonClick();
    EXPECT_EQ(shape(*form, "Function2Button")->fill(), 0x6600FF00u);
    EXPECT_FALSE(shape(*form, "OhmsButton")->isEnabled());
    ASSERT_TRUE(traceHas("MODE2?"));
    emit shape(*form, "VdcButton")->clicked();
    ASSERT_TRUE(traceHas("VDC2;*OPC?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(*form, "SubReadingLabel")->text() == "500.000"; }, 4000));
    EXPECT_EQ(label(*form, "SubReadingUnitsLabel")->text(), "mVdc");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lampLit(*form, "Vdc_LED"); }, 3000)); // the second display's function
    EXPECT_EQ(label(*form, "RangeRdg")->text(), "10V");                            // the range readout stays the main display's
}

TEST_P(LivePanel, HoldFreezesTheReadingLabels)
{
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    form->HoldButtonClick();
    EXPECT_EQ(shape(*form, "Hold_LED")->stroke(), 0xFFFF8800u);
    sim->meter().setMainSource(ReadingSource::steady(1.75));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(*form, "MaxRdg")->text() == "1.75Vdc"; }, 4000)); // still parsed
    EXPECT_EQ(label(*form, "CurrentReading")->text(), "1.50000");
    form->HoldButtonClick();
    EXPECT_TRUE(showsMain("1.75000", "Vdc"));
    form->HoldButtonClick();
    form->Disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Disconnected; }, 3000));
    EXPECT_FALSE(lampLit(*form, "Hold_LED"));
    EXPECT_EQ(shape(*form, "Hold_LED")->stroke(), 0xFF441100u);
}

TEST_P(LivePanel, GarbledReplyShowsDashesAndResynchronises)
{
    // A meter that takes its time, so the window sees most readings rather than only the latest.
    sim->meter().setSettings({QStringLiteral("ORVELTRON, K472, 0, 1.01"), 0, 80});
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    // A display tick shows only the newest reply, so a late tick can miss the cut one: the fault
    // is set again each second until a cut reply is shown.
    QElapsedTimer sinceGarbled;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!sinceGarbled.isValid() || sinceGarbled.elapsed() > 1000) {
                sim->faults().garble(Garble::CutHalf, "READ?");
                sinceGarbled.start();
            }
            return label(*form, "CurrentReading")->text() == "--";
        },
        8000));
    if (GetParam()) { // the serial link pauses to resynchronise, and says so
        EXPECT_TRUE(QTest::qWaitFor([&] { return statusText(*form) == "Resyncing..."; }, 3000));
    }
    EXPECT_TRUE(showsMain("1.50000", "Vdc", 8000));
}

TEST_P(LivePanel, DisplayFollowsTheMetersOwnKnob)
{
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    sim->clearTrace();
    turnMeterKnob("OHMS");
    ASSERT_TRUE(showsMain("1.50000", "OHM", 8000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shape(*form, "Ohms_LED")->stroke() == 0xFF00FF00u; }, 3000));
    EXPECT_FALSE(sim->trace().lines().contains("OHMS;*OPC?")); // no key was needed
}

TEST_P(LivePanel, UnansweredCommandEndsAfterItsTimeLimit)
{
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    sim->faults().silence(1);
    emit shape(*form, "CapButton")->clicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusText(*form) == "Processing command... please wait"; }, 3000));
    clockAheadMs = 9000; // past the eight seconds a command may take
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusText(*form) == "No answer from the meter to CAP - readings resume"; }, 5000));
    EXPECT_TRUE(showsMain("OVERFL", "F", 6000));
    // Nothing is in flight any more: the next key goes out.
    emit shape(*form, "VdcButton")->clicked();
    EXPECT_TRUE(traceHas("VDC;*OPC?"));
}

TEST_P(LivePanel, CommandsQueueOneAtATime)
{
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    EXPECT_TRUE(form->QueueCommand("OHMS"));
    EXPECT_FALSE(form->QueueCommand("CAP")); // dropped: one is already waiting
    ASSERT_TRUE(traceHas("OHMS;*OPC?"));
    QTest::qWait(500);
    EXPECT_FALSE(sim->trace().lines().contains("CAP;*OPC?"));
}

TEST_P(LivePanel, PollingKeepsPaceWithTheDisplay)
{
    // The fastest possible meter: the loop asks again only once the display has taken a reading.
    sim->meter().setSettings({QStringLiteral("ORVELTRON, K472, 0, 1.01"), 0, 0});
    ASSERT_TRUE(showsMain("1.50000", "Vdc"));
    sim->clearTrace();
    const auto readTimes = [&] {
        QList<qint64> times;
        for (const TraceEntry &e : sim->trace().entries())
            if (e.line == QLatin1String("READ?"))
                times << e.ms;
        return times;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return readTimes().size() >= 11; }, 10000));
    const QList<qint64> times = readTimes();
    // Display ticks come at least 50 ms apart; a spinning loop asks thousands of times a second.
    EXPECT_GE(times[10] - times[0], 400) << "ten readings in " << times[10] - times[0] << " ms";
}

INSTANTIATE_TEST_SUITE_P(Links, LivePanel, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Serial" : "Network"; });
