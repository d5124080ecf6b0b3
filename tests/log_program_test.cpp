// k472-log as a shell runs it, against the simulator over loopback TCP and a pseudo-terminal: the
// rows it writes are those of the export, its runs end as asked, its files stay whole when it is
// stopped or killed, and every way a run ends has its exit status.
#include "BuiltFiles.h"
#include "FileFaults.h"
#include "InfluxServer.h"
#include "LogFiles.h"
#include "MosquittoBroker.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "logging/CsvImport.h"
#include "sim/MeterState.h"
#include "sim/Simulator.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The identification the expected exports are built with. The byte comparisons with the program's
// files only hold while the simulator's meter answers with exactly this string, as the
// standard-output CSV header below also shows.
const QString MeterIdn = QStringLiteral("ORVELTRON, K472, 0, 1.01");

// What finish() gathers from an ended program. The defaults (exit code -1, CrashExit, empty
// output) are what a caller sees when the program did not end in time and was killed, so any check
// for NormalExit or a code then fails instead of hanging.
struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray out;
    QString err;
    qint64 ms = 0;
};

// Waits for the condition, at most ms; a short pause between looks.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    // The deadline is made once, so it bounds the whole wait, not each look.
    const QDeadlineTimer deadline(ms);
    // The condition is looked at before the deadline is checked, so a condition that is already
    // true returns true even when ms is 0.
    while (!condition()) {
        // A false condition gets one more look only if time is left. With ms 0 there is exactly
        // one look.
        if (deadline.hasExpired())
            return false;
        // A 20 ms pause keeps the polling, which often re-reads whole files, from spinning. A
        // condition that turns true is seen within about that much.
        QThread::msleep(20);
    }
    return true;
}

// The rows of a log file read back as the import reads it.
LogStore imported(const QString &path)
{
    // Re-reads the file from the disk on each call, so tests that poll it see rows as the running
    // program appends them.
    return readCsvLog(fileBytes(path)).log;
}

// Each test gets a fresh temporary folder, a started simulator reachable both over TCP and through
// a pseudo-terminal, and an output path in that folder. Members are destroyed in reverse order, so
// the simulator and its pty link go before the folder does.
class LogProgramTest : public ::testing::Test {
public:
    // Declared first because the output path's initialiser calls dir.filePath, and members are set
    // up in declaration order.
    QTemporaryDir dir;
    // Made in SetUp with its options. It is held by pointer so that the ExitCase functions and the
    // tests can reach it after construction.
    std::unique_ptr<Simulator> sim;
    // The default log file of a run. Tests that write elsewhere pass their own path.
    QString output = dir.filePath("run.csv");

    // The command-line arguments that point k472-log at the simulator: the pty's path for serial,
    // otherwise loopback with the simulator's TCP port. It is public so the ExitCase argument
    // functions can call it through the fixture.
    QStringList link(bool serial) const
    {
        return serial ? QStringList{"--serial", sim->ptyPath()} : QStringList{"--host", "127.0.0.1:" + QString::number(sim->tcpPort())};
    }

protected:
    // Latency 0 makes the simulated meter answer at once, so runs with --interval 0 fill their
    // files quickly and the timed waits stay short.
    void SetUp() override
    {
        Simulator::Options options;
        options.pty = true;
        // The pty link name lies inside the test folder, so it is gone with the folder and never
        // clashes between tests.
        options.ptyLink = dir.filePath("ttyK472");
        options.meter.latencyMs = 0;
        sim = std::make_unique<Simulator>(options);
        // An assertion failing in SetUp ends the test before its body runs, so no test talks to a
        // simulator that did not start.
        ASSERT_TRUE(sim->start());
    }

    // Starts k472-log, its standard error to a file when one is given; the test ends it or waits for it.
    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &errorFile = {})
    {
        // The caller owns the running program. With an error file given, standard error goes
        // there, and finish() then reads nothing from the error channel, which is why such tests
        // read the file instead.
        auto process = std::make_unique<QProcess>();
        if (!errorFile.isEmpty())
            process->setStandardErrorFile(errorFile);
        process->start(fromTestFolder(K472_LOG_PROGRAM), arguments);
        // EXPECT rather than ASSERT: the ASSERT macros return from a void function, and this one
        // returns the process.
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Waits up to ms. If the program is still running then, it is killed and the default Outcome
    // is returned without its output.
    static Outcome finish(QProcess &process, int ms = 30000)
    {
        Outcome outcome;
        if (!process.waitForFinished(ms)) {
            // Killed and then waited for, so no running program outlives the test or its folder.
            process.kill();
            process.waitForFinished();
            return outcome;
        }
        // Exit figures and all buffered output are read only after a normal end. Output read this
        // way is complete, because the program has ended.
        outcome.exitCode = process.exitCode();
        outcome.exitStatus = process.exitStatus();
        outcome.out = process.readAllStandardOutput();
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // Timed from before the start to after the end, so ms includes the program's start-up,
    // connecting and closing as well as the run.
    Outcome run(const QStringList &arguments, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QProcess> process = start(arguments);
        Outcome outcome = finish(*process, ms);
        outcome.ms = timer.elapsed();
        return outcome;
    }

    // Polls the output file until it holds at least rows readable rows, 10 s by default. It is
    // used to be sure a run is under way before a signal or a fault is applied.
    bool rowsInOutput(qsizetype rows, int ms = 10000) const
    {
        return waitFor([&] { return imported(output).rowCount() >= rows; }, ms);
    }

    // The file is whole: the export of the log it holds writes exactly its bytes, every line
    // ended; IDs count from 1, time stamps never go back.
    void expectWholeLogFile(const QString &path) const
    {
        // Re-exporting what the import read must give back the file's exact bytes. A half-written
        // row or a stray byte would break this.
        const QByteArray bytes = fileBytes(path);
        const LogStore log = imported(path);
        EXPECT_EQ(bytes, exported(log, NaturalColumnOrder, MeterIdn));
        // The last line must end with carriage return and line feed, each followed by a zero byte,
        // as the export writes them. A row cut off mid-line fails here.
        EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
        for (qsizetype r = 0; r < log.rowCount(); ++r) {
            // IDs must run 1, 2, 3 … with no gap or repeat, even across a reconnection.
            EXPECT_EQ(log.cellText(r, LogStore::IndexColumn), QString::number(r + 1));
            if (r > 0) {
                // Equal stamps are allowed; only a step back fails. This reads every row's time
                // stamp as a number.
                EXPECT_GE(*log.cellNumber(r, LogStore::TimeStampColumn), *log.cellNumber(r - 1, LogStore::TimeStampColumn));
            }
        }
    }
};

// The longest step between two time stamps, in seconds.
double largestStep(const LogStore &log)
{
    // Starting from 0, a log of zero or one rows gives 0. Stamps 0, 0.2 and 2.6 give 2.4.
    double largest = 0;
    for (qsizetype r = 1; r < log.rowCount(); ++r)
        largest = std::max(largest, *log.cellNumber(r, LogStore::TimeStampColumn) - *log.cellNumber(r - 1, LogStore::TimeStampColumn));
    return largest;
}

// The parameter picks the link: true for the pty, false for TCP.
class LogProgramLinks : public LogProgramTest, public ::testing::WithParamInterface<bool> {};

std::string linkName(const ::testing::TestParamInfo<bool> &info)
{
    // The names gtest puts on each instance, in place of the bare 0 and 1.
    return info.param ? "pty" : "TCP";
}

} // namespace

TEST_P(LogProgramLinks, ACountRunWritesThatManyRowsAsTheExportWritesThem)
{
    // --count 12 ends the run by itself. Run waits up to 30 s for it.
    const Outcome o = run(link(GetParam()) + QStringList{"--count", "12", "--interval", "0.1", "--output", output});
    ASSERT_EQ(o.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    // Standard error is a pipe here and --verbose is not given, so the status line writes nothing,
    // as TerminalStatus does when not on a terminal and not verbose.
    EXPECT_EQ(o.err, ""); // standard error is not a terminal
    // The imported rows are checked for count and header and then byte for byte against their own
    // export.
    const LogStore log = imported(output);
    EXPECT_EQ(log.rowCount(), 12);
    EXPECT_EQ(log.header(LogStore::Data1Column), "Vdc");
    expectWholeLogFile(output);
    // At the interval: the 12 readings take at least 1.1 s of the run.
    EXPECT_GE(*log.cellNumber(11, LogStore::TimeStampColumn), 1.1);
}

TEST_P(LogProgramLinks, SigtermMidRunLeavesACompleteFile)
{
    // --interval 0 logs as fast as the link allows, so five rows come quickly and the signal lands
    // mid-run.
    const std::unique_ptr<QProcess> process = start(link(GetParam()) + QStringList{"--interval", "0", "--output", output});
    ASSERT_TRUE(rowsInOutput(5));
    ::kill(pid_t(process->processId()), SIGTERM);
    // SIGTERM must end the run normally, with exit code 0, within 5 s.
    const Outcome o = finish(*process, 5000);
    ASSERT_EQ(o.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    expectWholeLogFile(output);
    // Rows logged before the signal are kept; the file is not cut back.
    EXPECT_GE(imported(output).rowCount(), 5);
}

TEST_P(LogProgramLinks, KilledMidRunItLeavesAFileTheImportReads)
{
    // Same run as the SIGTERM test, but ended by a kill that no handler can catch.
    const std::unique_ptr<QProcess> process = start(link(GetParam()) + QStringList{"--interval", "0", "--output", output});
    ASSERT_TRUE(rowsInOutput(8));
    // On Unix QProcess::kill sends SIGKILL, so k472-log gets no chance to finish its file.
    // Whatever is on the disk is all there is.
    process->kill();
    process->waitForFinished();
    // Read through the full file import, whose outcome must be Read, not only through the row
    // parser.
    const CsvFileImport read = importCsvFile(output, NaturalColumnOrder);
    ASSERT_EQ(read.outcome, CsvFileImport::Read);
    EXPECT_GE(read.content.log.rowCount(), 8);
    // Every line on the disk is a whole row: each is handed to the system in one piece.
    expectWholeLogFile(output);
}

// Bool() runs each test with false, then true: TCP, then the pty.
INSTANTIATE_TEST_SUITE_P(Links, LogProgramLinks, ::testing::Bool(), linkName);

TEST_F(LogProgramTest, ADurationEndsTheRunOnTime)
{
    // Readings every 0.5 s for a 3 s duration over TCP.
    const Outcome o = run(link(false) + QStringList{"--duration", "3s", "--interval", "0.5", "--output", output});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const LogStore log = imported(output);
    // Readings due at 0, 0.5, ... 2.5 s; the one due at 3 s is past the end.
    EXPECT_EQ(log.rowCount(), 6);
    EXPECT_LT(*log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn), 3.0);
    // The program waits out the whole duration, so the run takes at least 3000 ms.
    EXPECT_GE(o.ms, 3000);
    EXPECT_LT(o.ms, 3000 + 4000); // connecting and closing take far less than that
}

TEST_F(LogProgramTest, JsonLinesOnStandardOutputParseLineByLine)
{
    // The clock is read before and after the run, so each reading's utc can be bounded by the
    // test's own clock, with 1 s to spare either side.
    const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    const Outcome o = run(link(false)
                          + QStringList{"--count", "8", "--interval", "0", "--second", "FREQ", "--output", "-", "--format", "jsonl"});
    const qint64 endedMs = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QList<QByteArray> lines = o.out.split('\n');
    // Splitting eight lines, each ended by '\n', gives nine parts. An unended last line or an
    // extra line changes the count.
    ASSERT_EQ(lines.size(), 9) << o.out.toStdString(); // eight lines, each ended
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 8; ++i) {
        QJsonParseError error;
        const QJsonObject reading = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        // IDs run 1 to 8 in order, one per line.
        EXPECT_EQ(reading.value("id").toInt(), i + 1);
        EXPECT_TRUE(reading.value("main_valid").toBool());
        EXPECT_EQ(reading.value("main_units").toString(), "Vdc");
        EXPECT_TRUE(reading.value("second_valid").toBool());
        EXPECT_EQ(reading.value("second_units").toString(), "HZ");
        EXPECT_TRUE(reading.value("time").isDouble());
        // The clock time it was logged at, in UTC with milliseconds, within the test's own clock.
        const QString utc = reading.value("utc").toString();
        // Exactly three fraction digits and a final Z. A time without milliseconds or with an
        // offset fails.
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)").match(utc).hasMatch()) << utc.toStdString();
        const QDateTime clock = QDateTime::fromString(utc, Qt::ISODateWithMs);
        ASSERT_TRUE(clock.isValid()) << utc.toStdString();
        // The Z must parse as UTC, not local time.
        EXPECT_EQ(clock.timeSpec(), Qt::UTC);
        EXPECT_GE(clock.toMSecsSinceEpoch(), startedMs - 1000);
        EXPECT_LE(clock.toMSecsSinceEpoch(), endedMs + 1000);
    }
    // The second display was asked for its function before the run.
    EXPECT_TRUE(sim->trace().lines().contains("FREQ2;*OPC?"));
}

TEST_F(LogProgramTest, CsvOnStandardOutputIsTheLogFilesLinesInUtf8)
{
    // A pty run, three rows, CSV to standard output.
    const Outcome o = run(link(true) + QStringList{"--count", "3", "--interval", "0", "--output", "-"});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QList<QByteArray> lines = o.out.split('\n');
    // Header, three rows and the empty part after the final '\n'.
    ASSERT_EQ(lines.size(), 5) << o.out.toStdString();
    // Compared exactly, so the stream's lines end with a bare line feed, unlike the file's. With
    // no --second the second unit is empty, leaving the trailing ';'.
    EXPECT_EQ(lines[0], "Data Log;\"ORVELTRON, K472, 0, 1.01\";Vdc;");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(QByteArray::number(i) + ';')) << lines[i].toStdString();
}

TEST_F(LogProgramTest, DownloadWritesTheMetersLog)
{
    // The simulated meter is given 250 stored readings before --download reads them.
    MeterSettings settings = sim->meter().settings();
    settings.logCount = 250;
    sim->meter().setSettings(settings);
    const QString path = dir.filePath("meter.csv");
    const Outcome o = run(link(false) + QStringList{"--download", path});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const LogStore log = imported(path);
    ASSERT_EQ(log.rowCount(), 250);
    // A downloaded log uses Values and Units as column headers, its time stamps are "--", and each
    // unit is a text cell such as VDC.
    EXPECT_EQ(log.header(LogStore::Data1Column), "Values");
    EXPECT_EQ(log.header(LogStore::Data2Column), "Units");
    EXPECT_EQ(log.cellText(0, LogStore::TimeStampColumn), "--");
    EXPECT_EQ(log.cellText(249, LogStore::Data2Column), "VDC");
    // The download file is the same bytes as exporting what it holds.
    EXPECT_EQ(fileBytes(path), exported(log, NaturalColumnOrder, MeterIdn));

    // An empty meter log writes no file and says so.
    settings.logCount = 0;
    sim->meter().setSettings(settings);
    const QString empty = dir.filePath("empty.csv");
    // The empty case goes over the pty, so both links are covered by the download.
    const Outcome none = run(link(true) + QStringList{"--download", empty});
    // An empty meter log is not a failure: exit code 0, one line on standard error, and no file
    // left behind.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.err, "k472-log: Log file is empty\n");
    EXPECT_FALSE(QFile::exists(empty));
}

// Each way a run can fail, its exit status and the one line on standard error.
struct ExitCase {
    std::string name;
    // The fixture is passed in because the simulator and the folder exist only after SetUp, later
    // than the case values are built. Captureless lambdas convert to these function pointers.
    QStringList (*arguments)(LogProgramTest &t, const QString &output);
    // Null when the simulator needs no change.
    void (*prepare)(Simulator &sim);
    int exitCode;
    QString err; // the start of standard error
};

class LogProgramExits : public LogProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(LogProgramExits, EachFailureHasItsStatusAndReason)
{
    // Prepare runs after SetUp has started the simulator and before the program starts.
    const ExitCase &c = GetParam();
    if (c.prepare)
        c.prepare(*sim);
    const Outcome o = run(c.arguments(*this, output));
    ASSERT_EQ(o.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
    // Only the start of standard error is compared, since some reasons end in system or link text.
    EXPECT_TRUE(o.err.startsWith(c.err)) << o.err.toStdString();
    // Exactly one line on standard error for every failure.
    EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
}

// As the cases show: 2 for bad arguments, 3 when the meter cannot be reached or is not the right
// one, 1 when the output cannot be written.
INSTANTIATE_TEST_SUITE_P(Exits, LogProgramExits,
                         ::testing::Values(ExitCase{"bad arguments",
                                                    [](LogProgramTest &, const QString &) {
                                                        // "p" is not a port that exists, yet the one line
                                                        // reports --count. An argument error is reported as
                                                        // such, with code 2.
                                                        return QStringList{"--serial", "p", "--count", "x", "--output", "-"};
                                                    },
                                                    nullptr, 2, "k472-log: --count x: not a whole number"},
                                           ExitCase{"refused TCP",
                                                    [](LogProgramTest &t, const QString &out) {
                                                        return t.link(false) + QStringList{"--output", out};
                                                    },
                                                    [](Simulator &sim) { sim.refuseConnections(true); }, 3,
                                                    "k472-log: Connection failed: Connection refused"},
                                           ExitCase{"no serial port",
                                                    [](LogProgramTest &t, const QString &out) {
                                                        // A serial path in the test folder that nothing
                                                        // creates.
                                                        return QStringList{"--serial", t.dir.filePath("ttyNone"), "--output", out};
                                                    },
                                                    nullptr, 3, "k472-log: Connection failed: Couldn't find or configure "},
                                           ExitCase{"another device, TCP",
                                                    [](LogProgramTest &t, const QString &out) {
                                                        return t.link(false) + QStringList{"--output", out};
                                                    },
                                                    [](Simulator &sim) {
                                                        MeterSettings s = sim.meter().settings();
                                                        // Another identification. The wording of the reason
                                                        // differs between TCP and the pty, as the next case
                                                        // shows.
                                                        s.idn = "ACME, DMM 1";
                                                        sim.meter().setSettings(s);
                                                    },
                                                    3, "k472-log: Supported device not found. ACME, DMM 1"},
                                           ExitCase{"another device, pty",
                                                    [](LogProgramTest &t, const QString &out) {
                                                        return t.link(true) + QStringList{"--output", out};
                                                    },
                                                    [](Simulator &sim) {
                                                        MeterSettings s = sim.meter().settings();
                                                        s.idn = "ACME, DMM 1";
                                                        sim.meter().setSettings(s);
                                                    },
                                                    3, "k472-log: Supported device not found or comms error: ACME, DMM 1"},
                                           ExitCase{"silent meter",
                                                    [](LogProgramTest &t, const QString &out) {
                                                        return t.link(false) + QStringList{"--output", out};
                                                    },
                                                    [](Simulator &sim) { sim.faults().silence(1000); }, 3,
                                                    "k472-log: The device didn't respond to a request for ID"},
                                           ExitCase{"output that cannot be written",
                                                    [](LogProgramTest &t, const QString &) {
                                                        // The folder "none" does not exist, so the log file
                                                        // cannot be made. This is exit code 1, apart from
                                                        // the link failures.
                                                        return t.link(false) + QStringList{"--output", t.dir.filePath("none/run.csv")};
                                                    },
                                                    nullptr, 1, "k472-log: Cannot write "}),
                         CaseNamedBy<&ExitCase::name>());

TEST_F(LogProgramTest, ALinkLostWithoutReconnectionEndsTheRunWithTheFileWhole)
{
    // No --reconnect, so losing the link must end the run.
    const std::unique_ptr<QProcess> process = start(link(true) + QStringList{"--interval", "0", "--output", output});
    ASSERT_TRUE(rowsInOutput(5));
    // The pty goes away under the running program.
    sim->vanishSerial();
    const Outcome o = finish(*process, 10000);
    // Code 4 is the lost-link code, apart from 3 for a link that fails at the start. The reason
    // names the pty path.
    EXPECT_EQ(o.exitCode, 4) << o.err.toStdString();
    EXPECT_TRUE(o.err.startsWith("k472-log: Connection failed: Couldn't find or configure " + sim->ptyPath())) << o.err.toStdString();
    expectWholeLogFile(output);
}

TEST_F(LogProgramTest, ALinkNotRegainedWithinTheLimitEndsTheRun)
{
    // Reconnection is allowed for 2 s only.
    const std::unique_ptr<QProcess> process = start(link(true) + QStringList{"--interval", "0", "--reconnect=2s", "--output", output});
    ASSERT_TRUE(rowsInOutput(5));
    QElapsedTimer lost;
    lost.start();
    sim->vanishSerial();
    const Outcome o = finish(*process, 15000);
    EXPECT_EQ(o.exitCode, 4) << o.err.toStdString();
    EXPECT_EQ(o.err, QString::fromUtf8("k472-log: Link lost — not regained within 2 s\n"));
    // The program must not give up before the limit.
    EXPECT_GE(lost.elapsed(), 2000);
    expectWholeLogFile(output);
}

// With --reconnect the run goes on once the meter is back: IDs go on, the time stamps jump over
// the gap, no row is made up for it.
TEST_F(LogProgramTest, APtyThatVanishesAndReturnsKeepsTheRunGoing)
{
    // --verbose makes the status lines appear in the error file as whole lines, so the test can
    // wait for them.
    const std::unique_ptr<QProcess> process = start(
        link(true) + QStringList{"--interval", "0.2", "--reconnect", "--verbose", "--output", output}, dir.filePath("err.txt"));
    ASSERT_TRUE(rowsInOutput(4));
    sim->vanishSerial();
    ASSERT_TRUE(waitFor([&] { return fileBytes(dir.filePath("err.txt")).contains("Link lost \xe2\x80\x94 reconnecting"); }, 8000));
    // Rows counted once the loss is reported. Rows logged after this, while the meter is gone,
    // would be invented.
    const qsizetype atLoss = imported(output).rowCount();
    ASSERT_TRUE(waitFor([&] { return fileBytes(dir.filePath("err.txt")).contains("reconnecting (2 s)"); }, 8000))
        << fileBytes(dir.filePath("err.txt")).toStdString();
    EXPECT_EQ(imported(output).rowCount(), atLoss); // nothing made up for the missing time
    ASSERT_TRUE(sim->restoreSerial());
    // Six more rows show the run went on after the pty came back.
    ASSERT_TRUE(rowsInOutput(atLoss + 6, 15000));
    ::kill(pid_t(process->processId()), SIGTERM);
    const Outcome o = finish(*process, 5000);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(fileBytes(dir.filePath("err.txt")).contains("Link regained after "));
    expectWholeLogFile(output);
    // Readings are 0.2 s apart otherwise, so a step of 2 s or more is the gap of the outage.
    EXPECT_GE(largestStep(imported(output)), 2.0);
}

TEST_F(LogProgramTest, AnotherMeterAfterTheReturnEndsTheRun)
{
    const std::unique_ptr<QProcess> process = start(link(true) + QStringList{"--interval", "0", "--reconnect", "--output", output});
    ASSERT_TRUE(rowsInOutput(4));
    sim->vanishSerial();
    // Another meter appears on the same pty while it is gone, with another identification.
    MeterSettings other = sim->meter().settings();
    other.idn = QStringLiteral("ORVELTRON, K472, 999, 1.01");
    sim->meter().setSettings(other);
    ASSERT_TRUE(sim->restoreSerial());
    const Outcome o = finish(*process, 10000);
    // The returned link answers, but with another identification, so the run ends with the
    // lost-link code.
    EXPECT_EQ(o.exitCode, 4);
    EXPECT_EQ(o.err, QString::fromUtf8("k472-log: Link lost \u2014 another device answered: ORVELTRON, K472, 999, 1.01\n"));
    expectWholeLogFile(output);
}

TEST_F(LogProgramTest, TcpDroppedAndRefusedForAWhileThenBack)
{
    const std::unique_ptr<QProcess> process = start(
        link(false) + QStringList{"--interval", "0.2", "--reconnect=1m", "--verbose", "--output", output}, dir.filePath("err.txt"));
    ASSERT_TRUE(rowsInOutput(4));
    // Refusing before dropping makes every reconnect attempt fail until the refusal is lifted.
    sim->refuseConnections(true);
    sim->dropClient();
    // The link's own three attempts come first, then one each second.
    ASSERT_TRUE(waitFor([&] { return fileBytes(dir.filePath("err.txt")).contains("reconnecting (1 s)"); }, 10000));
    // The rows on the disk once the one-second reconnect status is reached; the run must then add
    // six more.
    const qsizetype atLoss = imported(output).rowCount();
    sim->refuseConnections(false);
    ASSERT_TRUE(rowsInOutput(atLoss + 6, 15000));
    ::kill(pid_t(process->processId()), SIGTERM);
    EXPECT_EQ(finish(*process, 5000).exitCode, 0);
    expectWholeLogFile(output);
    // With readings every 0.2 s, a step of 3 s or more is the outage.
    EXPECT_GE(largestStep(imported(output)), 3.0);
}

TEST_F(LogProgramTest, ASecondInterruptEndsTheProcessAtOnce)
{
    const std::unique_ptr<QProcess> process = start(link(false) + QStringList{"--interval", "0", "--output", output});
    ASSERT_TRUE(rowsInOutput(3));
    ::kill(pid_t(process->processId()), SIGINT);
    ::kill(pid_t(process->processId()), SIGINT);
    const Outcome o = finish(*process, 5000);
    ASSERT_EQ(o.exitStatus, QProcess::NormalExit);
    // The second one ends it from the handler, unless the first had ended it already.
    EXPECT_TRUE(o.exitCode == 130 || o.exitCode == 0) << o.exitCode;
    // Only that the file still imports is checked, not that its bytes are whole.
    EXPECT_EQ(importCsvFile(output, NaturalColumnOrder).outcome, CsvFileImport::Read);
}

// The meter's log downloaded to a file system that fills up: the system's reason in its words, exit
// status 1, and the file that was there left as it was.
TEST_F(LogProgramTest, ADownloadToAFullDiskSaysWhyAndLeavesTheOldFile)
{
    QTemporaryDir small;
    // A small file system mounted on the temporary folder. Without the privilege to mount it the
    // test is skipped.
    const SmallFileSystem disk(QFile::encodeName(small.path()).constData(), 12);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system needs the privilege to mount one";
    MeterSettings settings = sim->meter().settings();
    // 2000 stored readings, so the download cannot fit.
    settings.logCount = 2000;
    sim->meter().setSettings(settings);
    const QString path = QDir(small.path()).filePath("meter.csv");
    // A file already there, which the failed download must leave untouched.
    ASSERT_TRUE(writeFileBytes(path, "the previous download"));
    const Outcome o = run(link(false) + QStringList{"--download", path});
    EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
    EXPECT_EQ(o.err, "k472-log: Cannot write " + path + ": No space left on device\n");
    EXPECT_EQ(fileBytes(path), "the previous download");
    // With hidden files listed, no other file is left in the folder after the failure.
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"meter.csv"});
}

TEST_F(LogProgramTest, AFunctionTheMeterDoesNotTakeEndsTheProgramWithItsReason)
{
    // The simulator ignores FREQ, so the meter stays in VDC and the requested function is never
    // reached.
    sim->faults().ignoreCommand("FREQ");
    const Outcome o = run(link(false) + QStringList{"--function", "freq", "--output", output});
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_EQ(o.err, "k472-log: The meter did not take FREQ: it measures VDC\n");
    // Set-up fails before logging starts.
    EXPECT_FALSE(QFile::exists(output)); // no run, no file
}

// The meter set up before the run as the panel's keys would: function, then range, then the
// second display, each answered before the next, and the run logging in the function asked for.
TEST_F(LogProgramTest, TheMeterIsSetUpBeforeTheRun)
{
    const Outcome o = run(
        link(false)
        + QStringList{"--function", "OHMS", "--range", "down 2", "--second", "VDC", "--count", "3", "--interval", "0", "--output", output});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QStringList wire = sim->trace().lines();
    // Everything below is ordered relative to the first OHMS command.
    const qsizetype ohms = wire.indexOf("OHMS;*OPC?");
    ASSERT_GE(ohms, 0) << wire.join('\n').toStdString();
    // The first RANGEDOWN after OHMS is the first overall, so no range step came before the
    // function.
    EXPECT_EQ(wire.indexOf("RANGEDOWN;*OPC?", ohms), wire.indexOf("RANGEDOWN;*OPC?"));
    // "down 2" sends exactly two range steps.
    EXPECT_EQ(wire.count("RANGEDOWN;*OPC?"), 2);
    // The second display is set only after the last range step.
    EXPECT_GT(wire.indexOf("VDC2;*OPC?"), wire.lastIndexOf("RANGEDOWN;*OPC?"));
    EXPECT_EQ(sim->meter().state().function(), MeterState::Ohms);
    // The Data1 header takes the unit of the function set, OHM.
    EXPECT_EQ(imported(output).header(LogStore::Data1Column), "OHM");
    EXPECT_EQ(imported(output).rowCount(), 3);
}

TEST_F(LogProgramTest, InfluxLinesOnStandardOutput)
{
    const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    const Outcome o = run(link(false) + QStringList{"--count", "5", "--interval", "0", "--output", "-", "--format", "influx"});
    const qint64 endedMs = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    // Five lines plus the empty part after the final '\n'.
    const QStringList lines = QString::fromUtf8(o.out).split('\n');
    ASSERT_EQ(lines.size(), 6) << o.out.toStdString();
    // Tags meter, function and main_units; fields main, elapsed and an integer id with the i
    // suffix; then a 19-digit time stamp in nanoseconds.
    const QRegularExpression line(R"(^k472,meter=0,function=VDC,main_units=Vdc main=[-0-9.E]+,elapsed=[0-9.]+,id=(\d+)i (\d{19})$)");
    for (int i = 0; i < 5; ++i) {
        const QRegularExpressionMatch m = line.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1).toInt(), i + 1);
        const qint64 ns = m.captured(2).toLongLong();
        // Milliseconds times 1,000,000 give the bound in nanoseconds, with the same 1 s of slack
        // as the JSON test.
        EXPECT_GE(ns, (startedMs - 1000) * 1000000);
        EXPECT_LE(ns, (endedMs + 1000) * 1000000);
    }
}

// The lines go into a real InfluxDB as they are: every reading a point at its clock time.
TEST_F(LogProgramTest, InfluxDbTakesTheLinesAsTheyAre)
{
    if (!InfluxServer::installed())
        GTEST_SKIP() << "influxd is not installed (scripts/setup installs it)";
    InfluxServer influx;
    ASSERT_TRUE(influx.start("bench"));
    const Outcome o = run(link(false)
                          + QStringList{"--count", "20", "--interval", "0", "--second", "FREQ", "--output", "-", "--format", "influx"});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    // A 204 reply is InfluxDB's success for a write.
    const auto [status, answer] = influx.write("bench", o.out);
    ASSERT_EQ(status, 204) << answer.toStdString();
    QStringList columns;
    // The columns come back in their own order, so each value is looked up by name below.
    const QJsonArray points = influx.query("bench", "SELECT * FROM k472 WHERE meter = '0' AND function = 'VDC'", &columns);
    ASSERT_EQ(points.size(), 20) << columns.join(' ').toStdString();
    const QStringList lines = QString::fromUtf8(o.out).split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QJsonArray point = points[i].toArray();
        // Times in milliseconds times 1,000,000 must equal each line's own nanosecond stamp. The
        // points are compared to the lines in order.
        EXPECT_EQ(qint64(point[columns.indexOf("time")].toDouble()) * 1000000, lines[i].section(' ', -1).toLongLong());
        EXPECT_EQ(point[columns.indexOf("id")].toInt(), i + 1);
        // 1.234 is the simulator's steady reading, give or take its noise.
        EXPECT_NEAR(point[columns.indexOf("main")].toDouble(), 1.234, 0.01);
        EXPECT_EQ(point[columns.indexOf("main_units")].toString(), "Vdc");
        EXPECT_EQ(point[columns.indexOf("second_units")].toString(), "HZ");
    }
}

// A broker is started for each test after the simulator. Without mosquitto the test is skipped
// from SetUp, before its body.
class LogTelemetryTest : public LogProgramTest {
protected:
    void SetUp() override
    {
        LogProgramTest::SetUp();
        if (!MosquittoBroker::installed())
            GTEST_SKIP() << "mosquitto is not installed (scripts/setup installs it)";
        ASSERT_TRUE(broker.start());
    }

    // The ids of the readings the subscriber got, each once, and whether they came in order.
    static QList<int> readingIds(const QStringList &lines, bool *inOrder = nullptr)
    {
        QList<int> ids;
        bool ordered = true;
        for (const QString &l : lines) {
            if (!l.startsWith("lab/k472 "))
                continue;
            // mid(9) drops the topic "lab/k472" and its space, nine characters, leaving the JSON.
            const int id = QJsonDocument::fromJson(l.mid(9).toUtf8()).object().value("id").toInt();
            if (!ids.isEmpty() && id <= ids.last())
                ordered = ordered && ids.contains(id); // a reading sent again after a lost acknowledgement
            else
                ids << id;
        }
        if (inOrder)
            *inOrder = ordered;
        return ids;
    }

    // oneTo(3) is [1, 2, 3], the IDs a run of three rows must deliver.
    static QList<int> oneTo(int last)
    {
        QList<int> all;
        for (int i = 1; i <= last; ++i)
            all << i;
        return all;
    }

    MosquittoBroker broker;
};

TEST_F(LogTelemetryTest, EveryReadingOfARunReachesTheBrokerInOrder)
{
    // Subscribing to everything, and waiting until a probe message comes back, so no reading is
    // sent before the subscriber is listening.
    MqttSubscriber subscriber(broker.port(), "#");
    ASSERT_TRUE(subscriber.ready(broker.port(), "lab/k472/probe"));
    const Outcome o = run(link(false)
                          + QStringList{"--count", "200", "--interval", "0", "--second", "FREQ", "--mqtt", broker.url("lab/k472"),
                                        "--mqtt-discovery", "--output", output});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    // The program has ended, but messages may still be on their way, so the test waits for all
    // 200.
    ASSERT_TRUE(subscriber.waitFor([](const QStringList &lines) { return readingIds(lines).size() >= 200; }, 10000));
    bool inOrder = false;
    EXPECT_EQ(readingIds(subscriber.lines(), &inOrder), oneTo(200));
    EXPECT_TRUE(inOrder);
    expectWholeLogFile(output);
    EXPECT_EQ(imported(output).rowCount(), 200);

    // Each message is the reading's JSON object; the status and the discovery stay on the broker.
    const QStringList lines = subscriber.lines();
    const QJsonObject first = QJsonDocument::fromJson(lines.filter(QRegularExpression("^lab/k472 ")).first().mid(9).toUtf8()).object();
    EXPECT_EQ(first.value("main_units").toString(), "Vdc");
    EXPECT_TRUE(first.value("utc").toString().endsWith('Z'));
    EXPECT_TRUE(lines.contains("lab/k472/status online"));
    EXPECT_TRUE(lines.contains("lab/k472/status offline"));
    // A subscriber that joins after the run gets only what the broker kept: the discovery configs
    // for both displays.
    MqttSubscriber later(broker.port(), "homeassistant/#");
    ASSERT_TRUE(later.waitFor([](const QStringList &lines) { return lines.size() >= 2; }, 5000));
    // Exactly one config each for main and second.
    EXPECT_TRUE(later.lines().filter("homeassistant/sensor/k472_0/main/config {").size() == 1) << later.lines().join('\n').toStdString();
    EXPECT_TRUE(later.lines().filter("homeassistant/sensor/k472_0/second/config {").size() == 1);
}

TEST_F(LogTelemetryTest, ABrokerStoppedForTenSecondsMidRunStillGetsEveryReadingAndTheFileMissesNone)
{
    MqttSubscriber subscriber(broker.port(), "lab/k472/#");
    ASSERT_TRUE(subscriber.ready(broker.port(), "lab/k472/probe"));
    // Readings every 0.05 s for 16 s, standard error to a file so the broker messages can be
    // checked.
    const std::unique_ptr<QProcess> process = start(
        link(false) + QStringList{"--interval", "0.05", "--duration", "16s", "--mqtt", broker.url("lab/k472"), "--output", output},
        dir.filePath("err.txt"));
    ASSERT_TRUE(subscriber.waitFor([](const QStringList &lines) { return readingIds(lines).size() >= 20; }, 10000));
    broker.stop();
    // The row count when the broker goes; the file must grow without it.
    const qsizetype rowsAtStop = imported(output).rowCount();
    QThread::sleep(10);
    // Logging and the file went on without the broker.
    EXPECT_GE(imported(output).rowCount(), rowsAtStop + 100);
    ASSERT_TRUE(broker.start());
    const Outcome o = finish(*process, 30000);
    EXPECT_EQ(o.exitCode, 0);
    const QString err = QString::fromUtf8(fileBytes(dir.filePath("err.txt")));
    expectWholeLogFile(output);
    const int rows = int(imported(output).rowCount());
    // Every row in the file must arrive once the broker is back, up to 20 s after the program's
    // end.
    ASSERT_TRUE(subscriber.waitFor([&](const QStringList &lines) { return readingIds(lines).size() >= rows; }, 20000))
        << readingIds(subscriber.lines()).size() << " of " << rows << "\n"
        << err.toStdString();
    bool inOrder = false;
    EXPECT_EQ(readingIds(subscriber.lines(), &inOrder), oneTo(rows));
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(err.contains(QStringLiteral("k472-log: MQTT: the broker %1 is gone; readings wait for it").arg(broker.url("lab/k472"))))
        << err.toStdString();
    EXPECT_TRUE(err.contains("is there again; ")) << err.toStdString();
}

// A logger that vanishes (killed, its machine's power gone) is "offline" all the same: its last will.
TEST_F(LogTelemetryTest, AKilledLoggerIsOfflineByItsLastWill)
{
    MqttSubscriber subscriber(broker.port(), "lab/k472/status");
    // No output file is given; the run is ended by a kill.
    const std::unique_ptr<QProcess> process = start(link(false) + QStringList{"--interval", "0.2", "--mqtt", broker.url("lab/k472")});
    ASSERT_TRUE(subscriber.waitFor([](const QStringList &lines) { return lines.contains("lab/k472/status online"); }, 10000));
    // Killed, so the program cannot publish offline itself. The broker must send it.
    process->kill();
    process->waitForFinished();
    EXPECT_TRUE(subscriber.waitFor([](const QStringList &lines) { return lines.contains("lab/k472/status offline"); }, 10000))
        << subscriber.lines().join('\n').toStdString();
}

TEST_F(LogTelemetryTest, ABrokerNeverThereLeavesTheRunAndItsFileWholeAndIsTold)
{
    broker.stop();
    // Credentials are put into the URL, with the broker already stopped.
    const QString url = broker.url("lab/k472").replace("mqtt://", "mqtt://lab:s3cret@");
    const std::unique_ptr<QProcess> process = start(link(false)
                                                    + QStringList{"--count", "40", "--interval", "0.1", "--mqtt", url, "--output", output});
    // The password has left the process list as soon as the arguments were read.
    QByteArray commandLine;
    // The first row shows the arguments have been read before the process list is looked at.
    ASSERT_TRUE(rowsInOutput(1));
    {
        // The process's command line as the system shows it to other users.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process->processId()));
        ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
        commandLine = cmdline.readAll();
    }
    EXPECT_FALSE(commandLine.contains("s3cret")) << commandLine.toStdString();
    // The user name stays and the password is shown as '*'.
    EXPECT_TRUE(commandLine.contains("mqtt://lab:*@127.0.0.1:")) << commandLine.toStdString();
    QElapsedTimer timer;
    timer.start();
    const Outcome o = finish(*process, 30000);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    // The 40 readings at 0.1 s take about 4 s; a broker that cannot be reached must not hold the
    // end back past 10 s.
    EXPECT_LT(timer.elapsed(), 10000);
    expectWholeLogFile(output);
    EXPECT_EQ(imported(output).rowCount(), 40);
    EXPECT_TRUE(
        o.err.contains(QStringLiteral("k472-log: MQTT: the broker %1 cannot be reached; readings wait for it").arg(broker.url("lab/k472"))))
        << o.err.toStdString();
    // The closing tally: all 40 undelivered, none delivered.
    EXPECT_TRUE(
        o.err.contains(QStringLiteral("k472-log: MQTT: 40 readings did not reach the broker %1 (0 did)").arg(broker.url("lab/k472"))))
        << o.err.toStdString();
    // The password appears in no message either.
    EXPECT_FALSE(o.err.contains("s3cret"));
}

TEST_F(LogProgramTest, PrometheusScrapesTheSimulatorsReading)
{
    // A loopback port that is free now, for the metrics server.
    const quint16 port = freeLoopbackPort();
    const std::unique_ptr<QProcess> process = start(link(false) + QStringList{"--interval", "0.2", "--prometheus", QString::number(port)});
    QByteArray body;
    // One try at a scrape. It returns true only on a 200 answer whose body already holds a
    // reading, so the waitFor retries until the first reading is served.
    const auto scrape = [&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(500))
            return false;
        socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        // Reads until the server is quiet for 2 s, so the whole answer is in.
        while (socket.waitForReadyRead(2000))
            answer += socket.readAll();
        // The body starts after the blank line that ends the headers. With no blank line, indexOf
        // gives -1 and the body starts at byte 3, and the check then fails.
        body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
        return answer.startsWith("HTTP/1.1 200 OK") && body.contains("k472_reading{");
    };
    ASSERT_TRUE(waitFor(scrape, 10000)) << body.toStdString();
    // The simulator's steady 1.234 V, give or take its noise; the link up.
    const QRegularExpressionMatch m = QRegularExpression(
                                          R"(k472_reading\{meter="0",display="main",units="Vdc",function="VDC"\} ([-0-9.E]+)\n)")
                                          .match(QString::fromUtf8(body));
    ASSERT_TRUE(m.hasMatch()) << body.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 1.234, 0.01);
    EXPECT_TRUE(body.contains("k472_link_up{meter=\"0\"} 1\n")) << body.toStdString();
    QProcess promtool;
    // promtool, which must be on the path, checks the body against the exposition format. A
    // nonzero exit means the format is broken.
    promtool.start("promtool", {"check", "metrics"});
    promtool.write(body);
    promtool.closeWriteChannel();
    ASSERT_TRUE(promtool.waitForFinished());
    EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAllStandardError().toStdString() << promtool.readAllStandardOutput().toStdString();
    // terminate sends SIGTERM, which must end the program with exit code 0.
    process->terminate();
    EXPECT_EQ(finish(*process).exitCode, 0);
}

TEST_F(LogProgramTest, AMetricsPortAlreadyTakenEndsBeforeTheMeterIsReached)
{
    QTcpServer taken;
    // Port 0 lets the system pick a free port, which this server then holds.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const Outcome o = run(link(false) + QStringList{"--prometheus", QString::number(taken.serverPort()), "--output", output});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("k472-log: Cannot listen on 127.0.0.1:%1: ").arg(taken.serverPort())))
        << o.err.toStdString();
    // The trace is empty: the port was tried before anything was sent to the meter.
    EXPECT_TRUE(sim->trace().lines().isEmpty()); // the meter was not asked anything
}
