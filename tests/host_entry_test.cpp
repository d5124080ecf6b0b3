/*
 * Table-driven tests of readHostEntry, which turns the text of the host field into a host, an
 * optional port and an error message, and of hostPortText and hostEntryText, which format a host
 * and port back. Each case is named by its what field through CaseNamedBy. An empty expected host
 * means the entry is refused. An empty expected error then stands for the generic message: the
 * trimmed input in quotes followed by NotAHost.
 */
#include "QtPrinters.h"
#include "TestNames.h"
#include "settings/HostEntry.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a case name, the typed text, the expected host and port, and the expected
// error when that is not the generic one.
struct HostCase {
    std::string what;
    QString text;
    QString host; // empty: refused
    std::optional<int> port;
    QString error = {};
};

const QString NotAHost = QStringLiteral("is not a host name or address: type host, host:port or [IPv6 address]:port.");

class ReadHostEntry : public ::testing::TestWithParam<HostCase> {};

} // namespace

TEST_P(ReadHostEntry, HostAndPortOrWhyNot)
{
    const HostCase &c = GetParam();
    const HostEntry entry = readHostEntry(c.text);
    EXPECT_EQ(entry.host, c.host);
    EXPECT_EQ(entry.port, c.port);
    // Only refused entries carry an error; an accepted entry must have an empty error.
    if (c.host.isEmpty())
        EXPECT_EQ(entry.error, c.error.isEmpty() ? "'" + c.text.trimmed() + "' " + NotAHost : c.error);
    else
        EXPECT_EQ(entry.error, "");
}

// The cases show that a port is plain digits from 1 to 65535 with no sign and no leading zeros
// ('0000080' is refused even though its value is in range). They also show that unbracketed
// "::1:9221" is taken whole as an IPv6 address, that an IPv4 address in brackets is refused, and
// that a 64-character label is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadHostEntry,
    ::testing::Values(
        HostCase{"IPv4 address", "127.0.0.72", "127.0.0.72", std::nullopt},
        HostCase{"IPv4 with port", "127.0.0.1:35393", "127.0.0.1", 35393},
        HostCase{"host name", "meter-3.lab.example", "meter-3.lab.example", std::nullopt},
        HostCase{"host name with port", "localhost:9222", "localhost", 9222},
        HostCase{"name ending in a dot", "meter.example.:80", "meter.example.", 80},
        HostCase{"name in another script", "prüfplatz.example", "prüfplatz.example", std::nullopt},
        HostCase{"blanks around are dropped", "  127.0.0.1:1  ", "127.0.0.1", 1}, HostCase{"bare IPv6", "::1", "::1", std::nullopt},
        HostCase{"IPv6 with scope", "fe80::1%eth0", "fe80::1%eth0", std::nullopt},
        HostCase{"IPv6 in brackets", "[2001:db8::7]", "2001:db8::7", std::nullopt},
        HostCase{"IPv6 in brackets with port", "[::1]:65535", "::1", 65535},
        HostCase{"empty", "  ", "", std::nullopt, "Type the meter's host name or address."},
        HostCase{"port zero", "127.0.0.1:0", "", std::nullopt, "'0' is not a port: a port is a number from 1 to 65535."},
        HostCase{"port too large", "meter:65536", "", std::nullopt, "'65536' is not a port: a port is a number from 1 to 65535."},
        HostCase{"port of many digits", "meter:0000080", "", std::nullopt, "'0000080' is not a port: a port is a number from 1 to 65535."},
        HostCase{"port not a number", "meter:http", "", std::nullopt}, HostCase{"port missing", "meter:", "", std::nullopt},
        HostCase{"signed port", "meter:+80", "", std::nullopt}, HostCase{"host missing before the port", ":9221", "", std::nullopt},
        HostCase{"two ports", "127.0.0.1:80:81", "", std::nullopt},
        HostCase{"IPv6 with port but no brackets is an address, not a port", "::1:9221", "::1:9221", std::nullopt},
        HostCase{"address out of range", "300.1.1.1", "", std::nullopt}, HostCase{"short address", "127.1", "", std::nullopt},
        HostCase{"blank inside", "my meter", "", std::nullopt}, HostCase{"a web address", "http://meter/", "", std::nullopt},
        HostCase{"a path", "meter/log", "", std::nullopt}, HostCase{"hyphen at a label's start", "-meter.lab", "", std::nullopt},
        HostCase{"empty label", "meter..lab", "", std::nullopt}, HostCase{"label too long", QString(64, 'a') + ".lab", "", std::nullopt},
        HostCase{"IPv4 in brackets", "[127.0.0.1]:80", "", std::nullopt}, HostCase{"text after the brackets", "[::1]80", "", std::nullopt},
        HostCase{"unclosed bracket", "[::1:80", "", std::nullopt}),
    CaseNamedBy<&HostCase::what>());

// hostPortText always writes the port; hostEntryText leaves out port 9221 and gives empty text for
// an empty host. Both put an IPv6 host in brackets.
TEST(HostPortText, BracketsIpv6AndShowsTheUsualPortOnlyInTheJoinedForm)
{
    EXPECT_EQ(hostPortText("127.0.0.1", 9221), "127.0.0.1:9221");
    EXPECT_EQ(hostPortText("::1", 35393), "[::1]:35393");
    EXPECT_EQ(hostEntryText("127.0.0.1", 9221), "127.0.0.1");
    EXPECT_EQ(hostEntryText("127.0.0.1", 35393), "127.0.0.1:35393");
    EXPECT_EQ(hostEntryText("::1", 35393), "[::1]:35393");
    EXPECT_EQ(hostEntryText("", 35393), "");
    // What the field shows reads back as the same host and port.
    for (const auto &[host, port] : {std::pair<QString, int>{"::1", 4000}, {"meter.lab", 9221}, {"127.0.0.2", 1}}) {
        const HostEntry back = readHostEntry(hostEntryText(host, port));
        EXPECT_EQ(back.host, host);
        // A port left out of the field reads back as no port, which stands for 9221 here, so
        // value_or(9221) compares it with the port that was given.
        EXPECT_EQ(back.port.value_or(9221), port);
    }
}
