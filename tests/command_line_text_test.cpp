// Texts a command line gives: durations, second-display functions.
#include "QtPrinters.h"
#include "common/TimeSpan.h"
#include "display/KeyCommands.h"

#include <gtest/gtest.h>

// Each accepted text is a non-negative decimal number, optionally with a fraction, followed by at
// most one lowercase unit of s, m, h or d; a bare number counts as seconds, so "0.25" gives 250 ms
// and "1.5h" gives 1.5 × 3,600,000 = 5,400,000 ms.
TEST(DurationText, NumbersWithTheirUnits)
{
    // An empty optional means the text is refused; "36500d" (36500 × 86,400,000 =
    // 3,153,600,000,000 ms) is accepted while "40000d" is not, so the upper limit lies between
    // them.
    const struct {
        const char *text;
        std::optional<qint64> ms;
    } cases[] = {
        {"90s", 90'000},
        {"90", 90'000},
        {"15m", 900'000},
        {"8h", 28'800'000},
        {"3d", 259'200'000},
        {"1.5h", 5'400'000},
        {"0.25", 250},
        {"0", 0},
        {"36500d", 3'153'600'000'000},
        {"", std::nullopt},
        {"s", std::nullopt},
        {"-5s", std::nullopt},
        {"+5s", std::nullopt},
        {"5 s", std::nullopt},
        {"1e3", std::nullopt},
        {"1,5h", std::nullopt},
        {"8H", std::nullopt},
        {"8hr", std::nullopt},
        {"5w", std::nullopt},
        {"1.2.3", std::nullopt},
        {"40000d", std::nullopt}, // more than a hundred years
        {"99999999999999999999999999d", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(durationFromText(QString::fromLatin1(c.text)), c.ms) << c.text;
}

TEST(KeyCommands, SecondDisplayFunctionsAsTheKeysSendThem)
{
    EXPECT_EQ(secondDisplayFunctions(), (QStringList{"VDC", "VAC", "IDC", "IAC", "FREQ"}));
    // The name matches in any case, may already end in "2", and comes back upper case with one
    // "2"; only the five listed functions give a command.
    EXPECT_EQ(secondDisplayCommand("VDC"), "VDC2");
    EXPECT_EQ(secondDisplayCommand("vac"), "VAC2");
    EXPECT_EQ(secondDisplayCommand("Freq2"), "FREQ2");
    EXPECT_EQ(secondDisplayCommand("IAC"), "IAC2");
    for (const char *other : {"OHMS", "VACDC", "CAP", "TEMPC", "", "VDC;READ?", "VDC2 "})
        EXPECT_FALSE(secondDisplayCommand(QString::fromLatin1(other))) << other;
}
