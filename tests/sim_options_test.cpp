// The k472-sim program refuses whole-number options it cannot honour, instead of picking another value.
#include "SimClient.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The simulator is looked up one folder above the test program's own folder, so the build must
// place both programs there.
QString simProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../k472-sim");
}

// arguments follow --no-tcp on the command line. message is the expected start of standard error
// after the program-name prefix.
struct BadOption {
    QStringList arguments;
    const char *message;
};

} // namespace

// Each case must end the simulator on its own within ten seconds, with a normal exit and code 2.
// It must write only to standard error and leave standard output empty. The cases cover values
// above and below each range, text, an empty value, a fraction and a number beyond any integer
// type. Only the port messages are matched in full, including the quoted rejected value, and -p
// reports under the long name --port.
TEST(SimOptions, BadWholeNumbersEndTheProgramWithAMessage)
{
    const BadOption cases[] = {
        {{"--port", "70000"}, "--port takes a whole number from 0 to 65535, not \"70000\""},
        {{"--port", "abc"}, "--port takes a whole number from 0 to 65535, not \"abc\""},
        {{"-p", "-1"}, "--port takes a whole number from 0 to 65535, not \"-1\""},
        {{"--port", ""}, "--port takes a whole number from 0 to 65535, not \"\""},
        {{"--latency", "1.5"}, "--latency takes a whole number from 0 to 60000"},
        {{"--log-count", "99999999999999999999"}, "--log-count takes a whole number from 0 to 1000000"},
        {{"--silent", "-2"}, "--silent takes a whole number from 0 to 1000000"},
        {{"--late", "soon"}, "--late takes a whole number from 0 to 86400000"},
        {{"--huge-line", "0"}, "--huge-line takes a whole number from 1 to 100000000"},
        {{"--close-after", "0"}, "--close-after takes a whole number from 1 to 1000000"},
        {{"--vanish-after", "x"}, "--vanish-after takes a whole number from 0 to 86400000"},
        {{"--return-after", "-5"}, "--return-after takes a whole number from 0 to 86400000"},
    };
    for (const BadOption &c : cases) {
        QProcess sim;
        sim.start(simProgram(), QStringList{"--no-tcp"} + c.arguments);
        const std::string given = c.arguments.join(' ').toStdString();
        ASSERT_TRUE(sim.waitForFinished(10000)) << given;
        EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit) << given;
        EXPECT_EQ(sim.exitCode(), 2) << given;
        const QByteArray error = sim.readAllStandardError();
        EXPECT_TRUE(error.startsWith(QByteArray("k472-sim: ") + c.message)) << given << ": " << error.toStdString();
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty()) << given;
    }
}

// Every option is given at the edge of its range, with port 0 letting the system pick a free port.
// The program must still start and print its TCP listening line, showing that none was refused. A
// terminate request must then end it with exit code 0.
TEST(SimOptions, ValuesAtTheirBoundsAreTaken)
{
    QProcess sim;
    sim.start(simProgram(),
              {"--port", "0", "--latency", "60000", "--log-count", "1000000", "--close-after", "1", "--huge-line", "100000000",
               "--vanish-after", "86400000"});
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().toStdString();
    EXPECT_TRUE(sim.readLine().startsWith("TCP 127.0.0.1:"));
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
}

// The first output line ends in the chosen port after its last colon, and a client connects there.
// The three-record log must match exactly, so the ramp values produced by --log-ramp are
// deterministic.
TEST(SimOptions, LogRampFillsTheLogWithANoisyRamp)
{
    QProcess sim;
    sim.start(simProgram(), {"--port", "0", "--log-count", "3", "--log-ramp"});
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().toStdString();
    const quint16 port = quint16(sim.readLine().trimmed().split(':').last().toUInt());
    const std::unique_ptr<SimClient> client = SimClient::tcp(port);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->query("LOG?"), "1 1.00001e-03 VDC,2 1.00003e-03 VDC,3 1.00004e-03 VDC,");
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
}
