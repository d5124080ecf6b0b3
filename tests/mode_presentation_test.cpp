/*
 * Tests for turning the meter's mode replies into a display view: the function index, which LEDs
 * are lit, the range text, and the auto or fixed text. Main replies carry the function, range and
 * auto field. Second-display replies carry the temperature unit as a field of its own.
 */
#include "display/ModePresentation.h"

#include <gtest/gtest.h>

TEST(ModePresentation, PlaceholderDarkensEverything)
{
    // The placeholder reply gives function 0 with no range shown and no LED lit.
    const ModeView v = mainModeView(NoModeReply);
    EXPECT_EQ(v.functionIndex, 0);
    EXPECT_FALSE(v.showRange);
    for (bool lit : v.lit)
        EXPECT_FALSE(lit);
}

TEST(ModePresentation, MainReplies)
{
    const ModeView vdc = mainModeView("vdc, 10V ,AUTO");
    EXPECT_EQ(vdc.functionIndex, 1);
    EXPECT_TRUE(vdc.lit[VdcLed]);
    EXPECT_EQ(vdc.rangeText, "10V");
    EXPECT_TRUE(vdc.autoranging);
    EXPECT_EQ(vdc.autoManText, "AUTO");

    // A V AC+DC reply lights both the Vdc and Vac LEDs and reads FIXED even though the reply says
    // AUTO.
    const ModeView fixed = mainModeView("V AC+DC,1V, AUTO");
    EXPECT_EQ(fixed.functionIndex, 10);
    EXPECT_TRUE(fixed.lit[VdcLed] && fixed.lit[VacLed]);
    EXPECT_EQ(fixed.autoManText, "FIXED");

    // For temperature the range field is dropped: the range text is empty and no range is shown,
    // though the reply holds "200".
    const ModeView temp = mainModeView("TEMPF,200,AUTO");
    EXPECT_EQ(temp.functionIndex, 13);
    EXPECT_TRUE(temp.lit[DegLed]);
    EXPECT_EQ(temp.rangeText, "");
    EXPECT_FALSE(temp.showRange);

    // A leading blank, or a reply without commas, matches no function and gives index 0.
    EXPECT_EQ(mainModeView(" VDC,1V,AUTO").functionIndex, 0);
    EXPECT_EQ(mainModeView("4WOHMS,1k,FIXED").functionIndex, 5);
    EXPECT_TRUE(mainModeView("DIODE,,FIXED").lit[ContinuityLed]);
    EXPECT_EQ(mainModeView("VDC").functionIndex, 0);
}

TEST(ModePresentation, SecondReplies)
{
    // The unit comes from the second field: "F" gives 13 and "C" gives 12. A blank before the
    // unit, or the unit joined to TEMP, matches nothing.
    EXPECT_EQ(secondModeView("TEMP,F,AUTO").functionIndex, 13);
    EXPECT_EQ(secondModeView("TEMP,C,AUTO").functionIndex, 12);
    EXPECT_EQ(secondModeView("TEMP, F,AUTO").functionIndex, 0);
    EXPECT_EQ(secondModeView("TEMPF,F,AUTO").functionIndex, 0);
    // With only one comma the range text stays empty and the second field is read as the auto
    // text.
    const ModeView oneComma = secondModeView("VAC,AUTO");
    EXPECT_EQ(oneComma.rangeText, "");
    EXPECT_TRUE(oneComma.autoranging);
}
