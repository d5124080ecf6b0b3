/*
 * Drives the simulated meter over its TCP listener and its pseudo-terminal serial device, checking
 * its answers, its command vocabulary and the faults it can inject. The SimTest fixture starts a
 * Simulator with a system-chosen port and a pty link in a temporary folder, then sets the main
 * reading to a steady 1.5, so most expected replies show that value. SimClient objects send lines
 * and read replies, and sim->faults() arms a fault before the next request. Some tests use
 * MeterState, ReadingSource and SimTrace directly, without any transport.
 */
#include "SimClient.h"
#include "sim/MeterState.h"
#include "sim/ReadingSource.h"
#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "TestNames.h"

#include <gtest/gtest.h>

namespace {

class SimTest : public ::testing::Test {
protected:
    std::unique_ptr<Simulator> sim;
    QTemporaryDir dir;

    // Whatever options a test passes, the port, pty and link are overridden so runs never clash.
    // The steady 1.5 source is set only after start succeeds, so a test that needs other readings
    // must set its own source after calling start.
    void start(Simulator::Options options = {})
    {
        options.tcpPort = 0;
        options.pty = true;
        options.ptyLink = dir.filePath("ttyK472");
        sim = std::make_unique<Simulator>(options);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        sim->meter().setMainSource(ReadingSource::steady(1.5));
    }

    // Each call opens a new connection, so a test holding two clients has two separate sessions.
    std::unique_ptr<SimClient> tcp() { return SimClient::tcp(sim->tcpPort()); }
    std::unique_ptr<SimClient> serial() { return SimClient::serial(sim->ptyPath()); }
};

// Matches an optional sign, one digit, a point, a fractional part and a signed two-digit exponent.
// These are followed by a space and an upper-case unit that may contain spaces and plus signs, as
// in "V AC+DC".
const QRegularExpression readingLayout(QStringLiteral(R"(^-?\d\.\d+e[+-]\d\d [A-Z +]+$)"));

} // namespace

// The same checks run on a TCP client and a serial client, showing that both transports reach one
// meter. The identification query is sent in lower case, and READ2? answers RANGE while the second
// display shows NONE.
TEST_F(SimTest, AnswersIdentificationReadingsAndModeOnBothTransports)
{
    start();
    std::unique_ptr<SimClient> clients[] = {tcp(), serial()};
    for (auto &client : clients) {
        ASSERT_TRUE(client->isOpen());
        EXPECT_EQ(client->query("*idn?"), "ORVELTRON, K472, 0, 1.01");
        const QByteArray raw = *client->query("READ?");
        EXPECT_TRUE(readingLayout.match(QString::fromLatin1(raw)).hasMatch()) << raw.toStdString();
        EXPECT_EQ(client->query("READ?"), "1.50000e+00 VDC");
        EXPECT_EQ(client->query("READ2?"), "RANGE");
        EXPECT_EQ(client->query("MODE?"), "VDC,10V,AUTO");
        EXPECT_EQ(client->query("MODE2?"), "NONE,NONE,FIXED");
    }
}

// readLine returns the raw line with its ending, so the CR LF after the reply is checked exactly
// on both transports.
TEST_F(SimTest, RepliesEndInCrLfAndLinesMayEndInLf)
{
    start();
    auto client = serial();
    client->send("*OPC?");
    EXPECT_EQ(client->readLine(), "1\r\n");
    auto net = tcp();
    net->send("*OPC?");
    EXPECT_EQ(net->readLine(), "1\r\n");
}

// commands is sent as one line ahead of *OPC?. mode, reading and mode2 are the expected MODE?,
// READ? and MODE2? replies afterwards.
struct CommandCase {
    const char *commands;
    const char *mode;
    const char *reading;
    const char *mode2;
};

class SimCommands : public SimTest, public ::testing::WithParamInterface<CommandCase> {};

// Appending *OPC? makes the query wait until every command on the line has been handled before the
// state is read back. A second source of 0.25 is set so a second function has a value, though only
// its mode line is checked.
TEST_P(SimCommands, FrontPanelCommandsChangeWhatTheMeterReports)
{
    start();
    sim->meter().setSecondSource(ReadingSource::steady(0.25));
    const CommandCase &c = GetParam();
    auto client = tcp();
    EXPECT_EQ(client->query(QByteArray(c.commands) + ";*OPC?"), "1");
    EXPECT_EQ(client->query("READ?"), c.reading);
    EXPECT_EQ(client->query("MODE?"), c.mode);
    EXPECT_EQ(client->query("MODE2?"), c.mode2);
}

// Digit counts differ by function: VDC, OHMS and FREQ show five decimals, AC and current four,
// CONT and temperature three. From the 10V start, RANGEDOWN leaves 100mV and RANGEUP leaves 1V, so
// 1.5 overloads both. Three RANGEUPs reach 100V, where 1.5 fits again, and AUTO undoes a
// RANGEDOWN. CAP reads OVFLOW F for 1.5, and choosing OHMS after VDC2 clears the second display.
INSTANTIATE_TEST_SUITE_P(Vocabulary, SimCommands,
                         ::testing::Values(CommandCase{"VDC", "VDC,10V,AUTO", "1.50000e+00 VDC", "NONE,NONE,FIXED"},
                                           CommandCase{"VAC", "VAC,10V,AUTO", "1.5000e+00 VAC", "NONE,NONE,FIXED"},
                                           CommandCase{"VAC;DB", "VAC,10V,AUTO", "3.5218e+00 DB", "NONE,NONE,FIXED"},
                                           CommandCase{"IDC", "IDC,10A,AUTO", "1.5000e+00 ADC", "NONE,NONE,FIXED"},
                                           CommandCase{"IAC", "IAC,10A,AUTO", "1.5000e+00 AAC", "NONE,NONE,FIXED"},
                                           CommandCase{"OHMS", "OHMS,100OHM,AUTO", "1.50000e+00 OHM", "NONE,NONE,FIXED"},
                                           CommandCase{"CONT", "CONT,1kOHM,AUTO", "1.500e+00 OHM", "NONE,NONE,FIXED"},
                                           CommandCase{"DIODE", "DIODE,10V,AUTO", "1.5000e+00 VDC", "NONE,NONE,FIXED"},
                                           CommandCase{"FREQ", "FREQ,1MHZ,AUTO", "1.50000e+00 HZ", "NONE,NONE,FIXED"},
                                           CommandCase{"CAP", "CAP,1mF,AUTO", "OVFLOW F", "NONE,NONE,FIXED"},
                                           CommandCase{"TEMPC", "TEMPC,K,AUTO", "1.500e+00 DEG C", "TEMP,F,AUTO"},
                                           CommandCase{"TEMPF", "TEMPF,K,AUTO", "1.500e+00 DEG F", "TEMP,C,AUTO"},
                                           CommandCase{"VACDC", "V AC+DC,10V,AUTO", "1.5000e+00 V AC+DC", "NONE,NONE,FIXED"},
                                           CommandCase{"IACDC", "I AC+DC,10A,AUTO", "1.5000e+00 A AC+DC", "NONE,NONE,FIXED"},
                                           CommandCase{"VDC;VDC2", "VDC,10V,AUTO", "1.50000e+00 VDC", "VDC,1V,AUTO"},
                                           CommandCase{"VAC;VAC2", "VAC,10V,AUTO", "1.5000e+00 VAC", "VAC,1V,AUTO"},
                                           CommandCase{"VDC;IDC2", "VDC,10V,AUTO", "1.50000e+00 VDC", "IDC,1A,AUTO"},
                                           CommandCase{"VDC;IAC2", "VDC,10V,AUTO", "1.50000e+00 VDC", "IAC,1A,AUTO"},
                                           CommandCase{"VAC;FREQ2", "VAC,10V,AUTO", "1.5000e+00 VAC", "FREQ,1MHZ,AUTO"},
                                           CommandCase{"VDC;RANGEDOWN", "VDC,100mV,FIXED", "OVLOAD VDC", "NONE,NONE,FIXED"},
                                           CommandCase{"VDC;RANGEUP", "VDC,1V,FIXED", "OVLOAD VDC", "NONE,NONE,FIXED"},
                                           CommandCase{"VDC;RANGEUP;RANGEUP;RANGEUP", "VDC,100V,FIXED", "1.50000e+00 VDC",
                                                       "NONE,NONE,FIXED"},
                                           CommandCase{"VDC;RANGEDOWN;AUTO", "VDC,10V,AUTO", "1.50000e+00 VDC", "NONE,NONE,FIXED"},
                                           CommandCase{"VDC2;OHMS", "OHMS,100OHM,AUTO", "1.50000e+00 OHM", "NONE,NONE,FIXED"}),
                         CaseNamedBy<&CommandCase::commands>{});

// A scripted source yields its values in order, one per read. In VDC, -5000 and 5000 read as
// signed overflow, while 2e9 and 2500 read as OPEN in OHMS and CONT. An unknown command makes
// command return false.
TEST(SimMeterState, StatusWordsWhereARealMeterGivesThem)
{
    MeterState m;
    m.setMainSource(ReadingSource::script({-5000, 5000, 2e9, 2500}));
    EXPECT_EQ(m.read(0), "-OVFLOW VDC");
    EXPECT_EQ(m.read(0), "OVFLOW VDC");
    m.command("OHMS");
    EXPECT_EQ(m.read(0), "OPEN OHM");
    m.command("CONT");
    EXPECT_EQ(m.read(0), "OPEN OHM");
    EXPECT_FALSE(m.command("NOSUCH"));
}

// The number passed to next drives the value: ramp:1:0.5 at 4 gives 1 + 0.5 × 4 = 3, and
// sine:1:2:4 at 1 gives 3. A script starts over after its last value, and steady with a second
// argument adds noise that stays within that amount. Parsing rejects missing fields, unknown
// kinds, a zero or vanishingly small period and non-finite numbers.
TEST(SimReadingSource, ParsesEachKindAndRejectsNonsense)
{
    EXPECT_EQ(ReadingSource::parse("steady:2")->next(0), 2);
    EXPECT_EQ(ReadingSource::parse("ramp:1:0.5")->next(4), 3);
    EXPECT_NEAR(ReadingSource::parse("sine:1:2:4")->next(1), 3, 1e-12);
    auto script = ReadingSource::parse("script:1,2");
    EXPECT_EQ(script->next(0), 1);
    EXPECT_EQ(script->next(0), 2);
    EXPECT_EQ(script->next(0), 1);
    auto noisy = ReadingSource::steady(10, 0.5);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(noisy.next(0), 10, 0.5);
    for (const char *bad : {"", "steady", "steady:x", "ramp:1", "sine:1:2:0", "script:", "wobble:1", "steady:nan", "ramp:inf:1",
                            "sine:0:1:inf", "sine:0:1:1e-320", "script:1,-inf"})
        EXPECT_FALSE(ReadingSource::parse(bad).has_value()) << bad;
}

// ramp:0:1e308 at 10 would pass the largest double, and the sine at 0.75 is pushed past it on the
// negative side. Both must still give values the meter reads as overflow. Switched to dB, the same
// sine value gives a finite reading.
TEST(SimReadingSource, ValuesStayWithinTheDoublesAndTheMeterReadsThemAsOverflow)
{
    MeterState m;
    m.setMainSource(*ReadingSource::parse("ramp:0:1e308"));
    EXPECT_EQ(m.read(10), "OVFLOW VDC");
    m.setMainSource(*ReadingSource::parse("sine:-1e308:1e308:1"));
    EXPECT_EQ(m.read(0.75), "-OVFLOW VDC");
    m.command("VAC");
    m.command("DB");
    EXPECT_EQ(m.read(0.75), "6.1651e+03 DB");
}

// Replies to several commands on one line are joined by semicolons in command order. Commands with
// no reply, such as OHMS and RANGEUP, add nothing to the line.
TEST_F(SimTest, SeveralCommandsOnOneLineAnswerInOneLine)
{
    start();
    auto client = tcp();
    EXPECT_EQ(client->query("OHMS;RANGEUP;*OPC?;MODE?;READ?"), "1;OHMS,1kOHM,FIXED;1.50000e+00 OHM");
}

// A million records must arrive as one reply within 30 seconds. Every record ends in a comma, so
// the comma count equals the record count. The logged values differ from the steady 1.5 main
// reading.
TEST_F(SimTest, LargeLogDownloadKeepsTheRecordLayout)
{
    Simulator::Options options;
    options.meter.logCount = 1'000'000;
    start(options);
    auto client = tcp();
    EXPECT_EQ(client->query("LOGCOUNT?"), "1000000");
    const std::optional<QByteArray> log = client->query("LOG?", 30000);
    ASSERT_TRUE(log.has_value());
    EXPECT_TRUE(log->startsWith("1 1.00010e+00 VDC,2 1.00020e+00 VDC,"));
    EXPECT_TRUE(log->endsWith(",1000000 1.00000e+00 VDC,"));
    EXPECT_EQ(log->count(','), 1'000'000);
}

// With the noisy ramp, each record must split into index, value and unit, with the index counting
// from 1. Every value must differ in text from the one before and be larger than it, and the last
// value must fall between 1000 and 1300.
TEST_F(SimTest, ALogOfANoisyRampHoldsADifferentValueInEachRecord)
{
    Simulator::Options options;
    options.meter.logCount = 1'000'000;
    options.meter.logValues = MeterLogValues::NoisyRamp;
    start(options);
    auto client = tcp();
    const std::optional<QByteArray> log = client->query("LOG?", 30000);
    ASSERT_TRUE(log.has_value());
    const QList<QByteArray> records = log->split(',');
    ASSERT_EQ(records.size(), 1'000'001); // the last comma closes the last record
    EXPECT_TRUE(records.last().isEmpty());
    double previous = 0;
    QByteArray previousText;
    for (int i = 0; i < 1'000'000; ++i) {
        const QList<QByteArray> fields = records[i].split(' ');
        ASSERT_EQ(fields.size(), 3) << records[i].constData();
        ASSERT_EQ(fields[0].toInt(), i + 1);
        ASSERT_EQ(fields[2], "VDC");
        ASSERT_NE(fields[1], previousText) << i;
        const double value = fields[1].toDouble();
        ASSERT_GT(value, previous) << i;
        previous = value;
        previousText = fields[1];
    }
    EXPECT_TRUE(records.first().startsWith("1 1.00001e-03 VDC"));
    EXPECT_GT(previous, 1000);
    EXPECT_LT(previous, 1300);
}

// waitForTrace waits until the predicate holds or the deadline passes. The trace must list the
// three lines exactly as sent, including VDC, which gets no reply, and its times must not go
// backwards.
TEST_F(SimTest, TraceRecordsEveryLineInOrder)
{
    start();
    auto client = tcp();
    client->query("*idn?");
    client->send("VDC");
    client->query("VAC;*OPC?");
    EXPECT_TRUE(sim->waitForTrace(
        [](const QStringList &l) {
            return l == QStringList{"*idn?", "VDC", "VAC;*OPC?"};
        },
        QDeadlineTimer(2000)));
    const QList<TraceEntry> entries = sim->trace().entries();
    EXPECT_LE(entries[0].ms, entries[2].ms);
}

// Adds Window + 5 lines, each using its index as both time and text. Memory keeps only the last
// Window lines, so the first kept is 5. received still counts every line, and the file gets one
// newline per line. clear then resets both the count and the lines kept in memory.
TEST(SimTraceTest, KeepsTheLatestWindowInMemoryAndEveryLineInItsFile)
{
    QTemporaryDir dir;
    SimTrace trace;
    ASSERT_TRUE(trace.openFile(dir.filePath("trace.txt")));
    const qsizetype total = SimTrace::Window + 5;
    for (qsizetype i = 0; i < total; ++i)
        trace.add(i, QString::number(i));

    EXPECT_EQ(trace.received(), total);
    const QStringList lines = trace.lines();
    ASSERT_EQ(lines.size(), SimTrace::Window);
    EXPECT_EQ(lines.first(), "5");
    EXPECT_EQ(lines.last(), QString::number(total - 1));
    EXPECT_EQ(trace.entries().first().ms, 5);
    EXPECT_TRUE(trace.waitFor([&](const QStringList &l) { return l.last() == QString::number(total - 1); }, QDeadlineTimer(0)));

    QFile file(dir.filePath("trace.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), total);

    trace.clear();
    EXPECT_EQ(trace.received(), 0);
    EXPECT_TRUE(trace.lines().isEmpty());
}

// Forty records make about a thousand bytes, so the paced exchange takes about a second. The rate
// counts the reply, its CR LF and the command going out, and must land within 5 percent of 960
// bytes a second.
TEST_F(SimTest, PacedSerialRunsAtTheWireRate)
{
    Simulator::Options options;
    options.pacedSerial = true;
    options.meter.logCount = 40; // about a thousand bytes
    start(options);
    auto client = serial();
    QElapsedTimer timer;
    timer.start();
    const std::optional<QByteArray> log = client->query("LOG?", 5000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    ASSERT_TRUE(log.has_value());
    const double bytes = log->size() + 2 + 5; // reply with CR LF, and the command going out
    EXPECT_NEAR(bytes / seconds, 960.0, 960.0 * 0.05) << bytes << " bytes in " << seconds << " s";
}

// The 400 ms latency must apply to READ? only; MODE? must answer in under 300 ms.
TEST_F(SimTest, MeasurementLatencyDelaysReadingsOnly)
{
    Simulator::Options options;
    options.meter.latencyMs = 400;
    start(options);
    auto client = tcp();
    QElapsedTimer timer;
    timer.start();
    client->query("MODE?");
    EXPECT_LT(timer.elapsed(), 300);
    timer.restart();
    client->query("READ?");
    EXPECT_GE(timer.elapsed(), 400);
}

// silence(2) swallows the next two requests, and idle turns true only after both have been
// swallowed. late(300) holds a reply back, so a 150 ms wait fails while the reply still arrives
// within a further second.
TEST_F(SimTest, SilenceAndLateReplies)
{
    start();
    auto client = tcp();
    EXPECT_TRUE(sim->faults().idle());
    sim->faults().silence(2);
    EXPECT_FALSE(client->query("READ?", 200).has_value());
    EXPECT_FALSE(sim->faults().idle()); // one more to go
    EXPECT_FALSE(client->query("MODE?", 200).has_value());
    EXPECT_TRUE(sim->faults().idle());
    EXPECT_EQ(client->query("MODE?"), "VDC,10V,AUTO");

    sim->faults().late(300);
    EXPECT_FALSE(client->query("*OPC?", 150).has_value());
    EXPECT_EQ(client->readLine(1000), "1\r\n");
}

// expected holds the exact bytes, line ending included, that a 300 ms read collects after READ?.
struct GarbleCase {
    Garble garble;
    QByteArray expected; // the bytes that arrive for "READ?"
};

// The array is indexed by the enum's value, so its six names must stay in the same order as
// Garble's members.
std::string garbleName(Garble garble)
{
    static const char *const names[] = {"WrongUnits", "CutHalf", "Glued", "Shifted", "NulByte", "NoLineEnd"};
    return names[int(garble)];
}

class SimGarble : public SimTest, public ::testing::WithParamInterface<GarbleCase> {};

// Each garble alters the steady READ? reply: wrong units, text cut, the reply doubled, a NUL
// inserted or the line ending dropped. readFor collects raw bytes, so the NoLineEnd case shows the
// reply without CR LF.
TEST_P(SimGarble, GarbledReplies)
{
    start();
    auto client = tcp();
    sim->faults().garble(GetParam().garble);
    client->send("READ?");
    EXPECT_EQ(client->readFor(300), GetParam().expected);
}

// The NUL case passes the length 18 explicitly, so the embedded NUL and the bytes after it stay in
// the array.
INSTANTIATE_TEST_SUITE_P(Kinds, SimGarble,
                         ::testing::Values(GarbleCase{Garble::WrongUnits, "1.50000e+00 OHM\r\n"},
                                           GarbleCase{Garble::CutHalf, "1.50000\r\n"},
                                           GarbleCase{Garble::Glued, "1.50000e+00 VDC1.50000e+00 VDC\r\n"},
                                           GarbleCase{Garble::NoLineEnd, "1.50000e+00 VDC"},
                                           GarbleCase{Garble::NulByte, QByteArray("1.50000\0e+00 VDC\r\n", 18)}),
                         [](const ::testing::TestParamInfo<GarbleCase> &info) { return garbleName(info.param.garble); });

// A shifted reply is held back, so READ? gets nothing. MODE? then receives the READ? reply, and
// the MODE? reply follows as the next line.
TEST_F(SimTest, ShiftedReplyArrivesAheadOfTheNextOne)
{
    start();
    auto client = tcp();
    sim->faults().garble(Garble::Shifted);
    EXPECT_FALSE(client->query("READ?", 200).has_value());
    EXPECT_EQ(client->query("MODE?"), "1.50000e+00 VDC");
    EXPECT_EQ(client->readLine(), "VDC,10V,AUTO\r\n");
}

// hugeLine(100000) replaces the next reply with that many '9' characters, not counting the line
// ending.
TEST_F(SimTest, HugeLine)
{
    start();
    auto client = tcp();
    sim->faults().hugeLine(100000);
    const std::optional<QByteArray> line = client->query("READ?");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->size(), 100000);
    EXPECT_EQ(line->count('9'), 100000);
}

// On each transport the endless reply is the reading followed by '9' characters, read for 600 ms
// in total. The 15 bytes of the reading are the only other bytes, and a *OPC? sent meanwhile goes
// unanswered though it is traced. After stopEndless and draining what was in flight, nothing more
// arrives and a new *OPC? is answered.
TEST_F(SimTest, EndlessReplyGoesOnUntilStoppedOnBothTransports)
{
    start();
    for (bool onSerial : {false, true}) {
        SCOPED_TRACE(onSerial ? "serial" : "tcp");
        auto client = onSerial ? serial() : tcp();
        sim->faults().endless();
        client->send("READ?");
        QByteArray received = client->readFor(300);
        client->send("*OPC?"); // not listened to while the reply goes on
        received += client->readFor(300);
        EXPECT_TRUE(received.startsWith("1.50000e+00 VDC9999")) << received.left(40).toStdString();
        EXPECT_GT(received.size(), 20000);
        EXPECT_EQ(received.count('9'), received.size() - 15);
        EXPECT_FALSE(received.contains('\n'));

        sim->faults().stopEndless();
        client->readFor(200); // what was still on its way
        EXPECT_TRUE(client->readFor(100).isEmpty());
        EXPECT_EQ(client->query("*OPC?"), "1");
        EXPECT_EQ(sim->trace().lines().mid(sim->trace().lines().size() - 3), (QStringList{"READ?", "*OPC?", "*OPC?"}));
    }
}

// TCP clients are served one at a time: the second connection waits, and its query is answered
// only once closeAfter(2) closes the first after two replies. dropClient closes the client being
// served. While refusing, a new connection does not open, and once refusal ends a new client is
// served.
TEST_F(SimTest, ClosingRefusingAndTheNextClient)
{
    start();
    auto first = tcp();
    auto waiting = tcp(); // queued until the first has gone
    EXPECT_FALSE(waiting->query("*OPC?", 200).has_value());
    sim->faults().closeAfter(2);
    EXPECT_EQ(first->query("*OPC?"), "1");
    EXPECT_EQ(first->query("*OPC?"), "1");
    EXPECT_TRUE(first->waitClosed(2000));
    EXPECT_EQ(waiting->readLine(), "1\r\n"); // its queued query is answered once it is served

    sim->dropClient();
    EXPECT_TRUE(waiting->waitClosed(2000));

    sim->refuseConnections(true);
    EXPECT_FALSE(tcp()->isOpen());
    sim->refuseConnections(false);
    EXPECT_EQ(tcp()->query("*OPC?"), "1");
}

// vanishSerial must close the open serial client and remove the pty link. restoreSerial must bring
// the device back so that a fresh client is answered.
TEST_F(SimTest, SerialDeviceVanishesAndComesBack)
{
    start();
    auto client = serial();
    EXPECT_EQ(client->query("*OPC?"), "1");
    sim->vanishSerial();
    EXPECT_TRUE(client->waitClosed(2000));
    EXPECT_FALSE(QFile::exists(sim->ptyPath()));
    ASSERT_TRUE(sim->restoreSerial());
    EXPECT_EQ(serial()->query("*OPC?"), "1");
}

// The default Options listen on the loopback address.
TEST(SimDefaults, ListensOnLoopbackOnly)
{
    EXPECT_EQ(Simulator::Options{}.listenAddress, QHostAddress(QHostAddress::LocalHost));
}
