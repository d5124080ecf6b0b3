// Texts a command line gives: durations, network addresses, second-display functions.
#include "QtPrinters.h"
#include "common/TimeSpan.h"
#include "display/KeyCommands.h"
#include "link/HostPort.h"

#include <gtest/gtest.h>

inline void PrintTo(const HostPort &a, std::ostream *os)
{
    *os << a.host.toStdString() << " port " << a.port;
}

TEST(DurationText, NumbersWithTheirUnits)
{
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

TEST(HostPortText, HostsPortsAndIpv6)
{
    const struct {
        const char *text;
        std::optional<HostPort> address;
    } cases[] = {
        {"meter.lab", HostPort{"meter.lab", 9221}},
        {"127.0.0.1:5025", HostPort{"127.0.0.1", 5025}},
        {"[::1]", HostPort{"::1", 9221}},
        {"[::1]:9300", HostPort{"::1", 9300}},
        {"::1", HostPort{"::1", 9221}},
        {"fe80::1:2", HostPort{"fe80::1:2", 9221}},
        {"host:65535", HostPort{"host", 65535}},
        {"", std::nullopt},
        {":9221", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:92x", std::nullopt},
        {"host:0009221", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
        {"[::1]:", std::nullopt},
        {"[]:9221", std::nullopt},
        {"a]b", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hostPortFromText(QString::fromLatin1(c.text), 9221), c.address) << c.text;
}

TEST(KeyCommands, SecondDisplayFunctionsAsTheKeysSendThem)
{
    EXPECT_EQ(secondDisplayFunctions(), (QStringList{"VDC", "VAC", "IDC", "IAC", "FREQ"}));
    EXPECT_EQ(secondDisplayCommand("VDC"), "VDC2");
    EXPECT_EQ(secondDisplayCommand("vac"), "VAC2");
    EXPECT_EQ(secondDisplayCommand("Freq2"), "FREQ2");
    EXPECT_EQ(secondDisplayCommand("IAC"), "IAC2");
    for (const char *other : {"OHMS", "VACDC", "CAP", "TEMPC", "", "VDC;READ?", "VDC2 "})
        EXPECT_FALSE(secondDisplayCommand(QString::fromLatin1(other))) << other;
}
