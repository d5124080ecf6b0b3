/*
 * Runs LinkSession against a simulator over TCP and over a pseudo-terminal, checking exchanges,
 * timeouts, resync, long log replies, NUL handling, vanishing devices, reconnection and open
 * failures. Before each test the fixture starts a simulator in a temporary directory and offers
 * network and serial settings that point at it. open() builds a session on the shared
 * RecordingContext, expects it to open and clears the recorded statuses. The context holds the
 * connection state and the stop and resync flags that the session reads, and records the statuses,
 * lamps and traces it reports. Simulator faults shape the next replies, and its trace shows what
 * reached the meter.
 */
#include "QtPrinters.h"
#include "SimFixture.h"
#include "RecordingContext.h"
#include "link/Commands.h"
#include "link/LinkSession.h"
#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

class LinkSessionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Simulator> sim;
    RecordingContext context;

    void SetUp() override
    {
        sim = startSimulator(dir);
        ASSERT_TRUE(sim);
    }

    // The fields are kind, serial port, host and TCP port; each setting fills only the fields its
    // transport uses.
    ConnectionSettings network() const { return {Network, {}, QStringLiteral("127.0.0.1"), sim->tcpPort()}; }
    ConnectionSettings serial() const { return {Serial, sim->ptyPath(), {}, 0}; }

    std::unique_ptr<LinkSession> open(const ConnectionSettings &config)
    {
        auto link = std::make_unique<LinkSession>(config, context);
        QString message;
        // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(link->open(&message), LinkSession::OpenResult::Open) << message.toStdString();
        // Statuses from opening are dropped, so a test sees only those its own queries cause.
        context.statuses.clear();
        return link;
    }
};

} // namespace

TEST_F(LinkSessionTest, ExchangesOnBothTransports)
{
    // Both transports run in turn against one simulator, and each session is closed before the
    // next opens.
    for (const ConnectionSettings &config : {network(), serial()}) {
        auto link = open(config);
        EXPECT_EQ(link->identify(), "ORVELTRON, K472, 0, 1.01");
        context.lamps.clear();
        EXPECT_EQ(link->Query("READ?"), "1.50000e+00 VDC");
        // One exchange lights and darkens tx, then rx, in that order.
        EXPECT_EQ(context.lamps, (QStringList{"tx+", "tx-", "rx+", "rx-"}));
        // A command that is not a query returns an empty string.
        EXPECT_EQ(link->Query("OHMS"), "");
        EXPECT_EQ(link->Query("VDC;*OPC?"), "1");
        link->close();
    }
    // OHMS was sent once per transport. The trace is waited on, up to two seconds, for both lines.
    EXPECT_TRUE(sim->waitForTrace([](const QStringList &l) { return l.count("OHMS") == 2; }, QDeadlineTimer(2000)));
}

TEST_F(LinkSessionTest, NothingGoesOutWhileDisconnected)
{
    auto link = open(network());
    // With the context Disconnected the query returns empty and nothing is sent, so the trace
    // holds only the later *OPC?.
    context.state = Disconnected;
    EXPECT_EQ(link->Query("READ?"), "");
    context.state = Connected;
    EXPECT_EQ(link->Query("*OPC?"), "1");
    EXPECT_EQ(sim->trace().lines(), QStringList{"*OPC?"});
}

TEST_F(LinkSessionTest, SilentMeterTimesOutAfterTwoSeconds)
{
    auto link = open(network());
    sim->faults().silence(1);
    QElapsedTimer timer;
    timer.start();
    // The silenced reply ends the network wait after at least 2 s and under 4 s, and the next
    // query works again.
    EXPECT_EQ(link->Query("READ?"), "");
    EXPECT_GE(timer.elapsed(), 2000);
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_EQ(context.statuses.last(), "Timed out waiting for response from hardware...");
    EXPECT_EQ(link->Query("*OPC?"), "1");
}

TEST_F(LinkSessionTest, SilentSerialMeterTimesOutPurgesAndClearsTheStatus)
{
    auto link = open(serial());
    sim->faults().silence(1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(link->Query("READ?"), "");
    // Over serial the timeout takes at least 3 s in all, after which the status is cleared and the
    // rx lamp ends dark.
    EXPECT_GE(timer.elapsed(), 3000);
    EXPECT_EQ(context.statuses, (QStringList{"Timed out waiting for response from hardware...", ""}));
    EXPECT_EQ(context.lamps.last(), "rx-");
}

TEST_F(LinkSessionTest, LogReplyMayTakeLongerThanOtherReplies)
{
    // The second field is the number of log entries, as the 200000-entry test below confirms by
    // counting commas.
    sim->meter().setSettings({QStringLiteral("ORVELTRON, K472, 0, 1.01"), 3, 0});
    auto link = open(network());
    sim->faults().late(2500);
    // A reply delayed beyond the ordinary two-second limit still arrives for LOG?.
    EXPECT_EQ(link->Query("LOG?"), "1 1.00010e+00 VDC,2 1.00020e+00 VDC,3 1.00030e+00 VDC,");
}

TEST_F(LinkSessionTest, MultiMegabyteLogOnBothTransports)
{
    sim->meter().setSettings({QStringLiteral("ORVELTRON, K472, 0, 1.01"), 200000, 0});
    for (const ConnectionSettings &config : {network(), serial()}) {
        auto link = open(config);
        const QString log = link->Query("LOG?");
        // The 200000 entries run past four million characters.
        EXPECT_GT(log.size(), 4'000'000);
        EXPECT_EQ(log.count(QLatin1Char(',')), 200000);
        EXPECT_TRUE(log.endsWith(QLatin1String("200000 1.00000e+00 VDC,")));
        EXPECT_EQ(link->Query("*OPC?"), "1"); // nothing of it is left in the link
        link->close();
    }
}

TEST_F(LinkSessionTest, OverlongReplyOtherThanTheLogBreaksTheNetworkLinkAndRecovers)
{
    auto link = open(network());
    // An overlong reply breaks the network link. The query returns empty with a status, and the
    // next query works again.
    sim->faults().hugeLine(20000);
    EXPECT_EQ(link->Query("READ?"), "");
    EXPECT_TRUE(context.statuses.contains("No response from interface..."));
    EXPECT_EQ(link->Query("*OPC?"), "1");
}

TEST_F(LinkSessionTest, NetworkResyncReadsAndReportsStaleLines)
{
    auto link = open(network());
    sim->faults().late(2300);
    // The late READ? reply times out but stays in the stream. With resync requested, the next
    // query first reads and traces the stale line, then answers MODE? correctly.
    EXPECT_EQ(link->Query("READ?"), "");
    context.resync = true;
    context.statuses.clear();
    EXPECT_EQ(link->Query("MODE?"), "VDC,10V,AUTO");
    EXPECT_EQ(context.traces, QStringList{"Cleaning Buffer: Read '1.50000e+00 VDC\r'"});
    EXPECT_EQ(context.statuses, (QStringList{"Resyncing...", ""}));
}

TEST_F(LinkSessionTest, SerialResyncPausesAndPurges)
{
    auto link = open(serial());
    context.resync = true;
    QElapsedTimer timer;
    timer.start();
    // Over serial, resync pauses at least 2 s instead of reading stale lines, and the session
    // clears the resync flag.
    EXPECT_EQ(link->Query("*OPC?"), "1");
    EXPECT_GE(timer.elapsed(), 2000);
    EXPECT_EQ(context.statuses, (QStringList{"Resyncing...", ""}));
    EXPECT_FALSE(context.resync);
}

TEST_F(LinkSessionTest, SerialDropsNulBytes)
{
    auto link = open(serial());
    sim->faults().garble(Garble::NulByte);
    EXPECT_EQ(link->Query("READ?"), "1.50000e+00 VDC");
}

// NUL bytes are dropped as they arrive and count toward no limit: a reply that reaches the limit
// with them comes whole and at once, and the reply after it is untouched.
TEST_F(LinkSessionTest, SerialReplyWithNulBytesAtTheLimitArrivesWhole)
{
    auto link = open(serial());
    // A reply filling the serial limit with NULs inside must complete well under the timeout and
    // leave no status behind.
    sim->faults().hugeLine(Commands::SerialReplyLimit - 1);
    sim->faults().nulRun(200);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(link->Query("READ?"), QString(Commands::SerialReplyLimit - 1, QLatin1Char('9')));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_EQ(link->Query("READ?"), "1.50000e+00 VDC");
    EXPECT_EQ(context.statuses, QStringList());
}

// The meter's log may take as long as it keeps coming; a consumer can take it in pieces as it
// arrives. Here the wire at 9600 baud takes over a second for a log that must not pause 400 ms.
TEST_F(LinkSessionTest, LogReplyMayTakeAsLongAsItKeepsComing)
{
    Simulator::Options options;
    options.tcp = false;
    options.pty = true;
    options.pacedSerial = true;
    options.meter.logCount = 60;
    Simulator paced(options);
    ASSERT_TRUE(paced.start());
    // The third argument is the log's silence limit, here 400 ms.
    LinkSession link({Serial, paced.ptyPath(), {}, 0}, context, 400);
    QString message;
    ASSERT_EQ(link.open(&message), LinkSession::OpenResult::Open);

    QByteArrayList pieces;
    QElapsedTimer timer;
    timer.start();
    const QString log = link.Query("LOG?", [&](QByteArrayView bytes) {
        pieces << bytes.toByteArray();
        return true;
    });
    EXPECT_GT(timer.elapsed(), 800);
    EXPECT_EQ(log.count(QLatin1Char(',')), 60);
    EXPECT_TRUE(log.endsWith(QLatin1String("60 1.00600e+00 VDC,")));
    EXPECT_GT(pieces.size(), 1);
    EXPECT_EQ(pieces.join(), log.toLatin1() + '\r') << "the pieces are the reply's bytes before its line feed";
}

// A pause longer than the log's silence limit ends the wait, on both links.
TEST_F(LinkSessionTest, LogReplyEndsAfterTheSilenceLimit)
{
    sim->meter().setSettings({QStringLiteral("ORVELTRON, K472, 0, 1.01"), 3, 0});
    for (const ConnectionSettings &config : {network(), serial()}) {
        LinkSession link(config, context, 1000);
        QString message;
        ASSERT_EQ(link.open(&message), LinkSession::OpenResult::Open);
        // A 200 ms delay is within the 1000 ms silence limit, so the log arrives. Once silenced,
        // the wait ends after at least 1 s.
        sim->faults().late(200);
        EXPECT_EQ(link.Query("LOG?"), "1 1.00010e+00 VDC,2 1.00020e+00 VDC,3 1.00030e+00 VDC,");

        sim->faults().silence(1);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(link.Query("LOG?"), "");
        EXPECT_GE(timer.elapsed(), 1000);
        EXPECT_LT(timer.elapsed(), 5000); // the silence limit and a serial timeout's pause, far from 60 s
        link.close();
    }
}

TEST_F(LinkSessionTest, SerialDeviceVanishingEndsTheConnection)
{
    auto link = open(serial());
    // Once the port vanishes, the session sets the state to Disconnected and names the port in the
    // status.
    sim->vanishSerial();
    EXPECT_EQ(link->Query("READ?"), "");
    EXPECT_EQ(context.state, Disconnected);
    EXPECT_EQ(context.statuses.last(), "Connection failed: Couldn't find or configure " + sim->ptyPath());
}

TEST_F(LinkSessionTest, SerialDeviceVanishingDuringIdentificationKeepsItsMessage)
{
    auto link = open(serial());
    sim->faults().silence(1);
    // This thread removes the port once *idn? reaches the simulator, while identify is still
    // waiting on the silenced reply.
    std::thread pull([&] {
        sim->waitForTrace([](const QStringList &lines) { return lines.contains("*idn?"); }, QDeadlineTimer(5000));
        sim->vanishSerial();
    });
    EXPECT_EQ(link->identify(), "");
    pull.join();
    EXPECT_EQ(context.state, Disconnected);
    // Only the connection-failed status is recorded, with no timeout status after it.
    EXPECT_EQ(context.statuses, QStringList{"Connection failed: Couldn't find or configure " + sim->ptyPath()});
}

TEST_F(LinkSessionTest, NetworkRecoveryReconnectsOrGivesUp)
{
    auto link = open(network());
    // On the first drop, reconnecting succeeds: the status shows "No response" and is then
    // cleared, and the state stays Connected.
    sim->dropClient();
    EXPECT_EQ(link->Query("READ?"), "");
    EXPECT_EQ(context.statuses, (QStringList{"No response from interface...", ""}));
    EXPECT_EQ(context.state, Connected);
    EXPECT_EQ(link->Query("*OPC?"), "1");

    context.statuses.clear();
    sim->refuseConnections(true);
    sim->dropClient();
    EXPECT_EQ(link->Query("READ?"), "");
    // With connections refused, two reconnect attempts each report twice. The session then asks to
    // disconnect, giving the refusal reason, and the state becomes Disconnecting.
    EXPECT_EQ(context.statuses,
              (QStringList{"Connection problem - attempting to reconnect...", "No response from interface...",
                           "Connection problem - attempting to reconnect...", "No response from interface..."}));
    EXPECT_EQ(link->disconnectRequest(), "Connection failed - couldn't reconnect: Connection refused");
    EXPECT_EQ(context.state, Disconnecting);
}

TEST_F(LinkSessionTest, StopRequestEndsAWaitingExchange)
{
    auto link = open(serial());
    sim->faults().silence(1);
    // Setting stop from another thread after 100 ms must end the serial wait early.
    std::thread stopper([this] {
        QThread::msleep(100);
        context.stop = true;
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(link->Query("READ?"), "");
    EXPECT_LT(timer.elapsed(), 1500); // not the 3 s of a timeout
    stopper.join();
}

struct OpenFailure {
    ConnectionSettings config;
    QString message;
    // True when the session returns FailedDisconnect along with the message. Otherwise it returns
    // Failed, records the message as a status and sets the state to Disconnected.
    bool viaDisconnect;
};

TEST_F(LinkSessionTest, OpeningFailuresSayWhy)
{
    // Refusing connections makes the third case fail on a valid host and port.
    sim->refuseConnections(true);
    const OpenFailure cases[] = {
        {{Network, {}, "", 9221}, "Connection failed: A Host is required", true},
        {{Network, {}, "127.0.0.1", 0}, "Connection failed: A Port is required", true},
        {{Network, {}, "127.0.0.1", sim->tcpPort()}, "Connection failed: Connection refused", true},
        {{Serial, dir.filePath("no-such-port"), {}, 0},
         "Connection failed: Couldn't find or configure " + dir.filePath("no-such-port") + " - No such file or directory",
         false},
    };
    for (const OpenFailure &c : cases) {
        context.statuses.clear();
        // Each case starts from Connecting, so the move to Disconnected can be seen.
        context.state = Connecting;
        LinkSession link(c.config, context);
        QString message;
        const LinkSession::OpenResult result = link.open(&message);
        if (c.viaDisconnect) {
            EXPECT_EQ(result, LinkSession::OpenResult::FailedDisconnect);
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_EQ(result, LinkSession::OpenResult::Failed);
            EXPECT_EQ(context.statuses.value(0), c.message);
            EXPECT_EQ(context.state, Disconnected);
        }
    }
}
