// k472-log as a shell runs it, against the simulator over loopback TCP and a pseudo-terminal: the
// rows it writes are those of the export, its runs end as asked, its files stay whole when it is
// stopped or killed, and every way a run ends has its exit status.
#include "BuiltFiles.h"
#include "FileFaults.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "logging/CsvImport.h"
#include "sim/Simulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString MeterIdn = QStringLiteral("ORVELTRON, K472, 0, 1.01");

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
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The rows of a log file read back as the import reads it.
LogStore imported(const QString &path)
{
    return readCsvLog(fileBytes(path)).log;
}

class LogProgramTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    std::unique_ptr<Simulator> sim;
    QString output = dir.filePath("run.csv");

    QStringList link(bool serial) const
    {
        return serial ? QStringList{"--serial", sim->ptyPath()} : QStringList{"--host", "127.0.0.1:" + QString::number(sim->tcpPort())};
    }

protected:
    void SetUp() override
    {
        Simulator::Options options;
        options.pty = true;
        options.ptyLink = dir.filePath("ttyK472");
        options.meter.latencyMs = 0;
        sim = std::make_unique<Simulator>(options);
        ASSERT_TRUE(sim->start());
    }

    // Starts k472-log, its standard error to a file when one is given; the test ends it or waits for it.
    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &errorFile = {})
    {
        auto process = std::make_unique<QProcess>();
        if (!errorFile.isEmpty())
            process->setStandardErrorFile(errorFile);
        process->start(fromTestFolder(K472_LOG_PROGRAM), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    static Outcome finish(QProcess &process, int ms = 30000)
    {
        Outcome outcome;
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished();
            return outcome;
        }
        outcome.exitCode = process.exitCode();
        outcome.exitStatus = process.exitStatus();
        outcome.out = process.readAllStandardOutput();
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    Outcome run(const QStringList &arguments, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QProcess> process = start(arguments);
        Outcome outcome = finish(*process, ms);
        outcome.ms = timer.elapsed();
        return outcome;
    }

    bool rowsInOutput(qsizetype rows, int ms = 10000) const
    {
        return waitFor([&] { return imported(output).rowCount() >= rows; }, ms);
    }

    // The file is whole: the export of the log it holds writes exactly its bytes, every line
    // ended; IDs count from 1, time stamps never go back.
    void expectWholeLogFile(const QString &path) const
    {
        const QByteArray bytes = fileBytes(path);
        const LogStore log = imported(path);
        EXPECT_EQ(bytes, exported(log, NaturalColumnOrder, MeterIdn));
        EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
        for (qsizetype r = 0; r < log.rowCount(); ++r) {
            EXPECT_EQ(log.cellText(r, LogStore::IndexColumn), QString::number(r + 1));
            if (r > 0) {
                EXPECT_GE(*log.cellNumber(r, LogStore::TimeStampColumn), *log.cellNumber(r - 1, LogStore::TimeStampColumn));
            }
        }
    }
};

// The longest step between two time stamps, in seconds.
double largestStep(const LogStore &log)
{
    double largest = 0;
    for (qsizetype r = 1; r < log.rowCount(); ++r)
        largest = std::max(largest, *log.cellNumber(r, LogStore::TimeStampColumn) - *log.cellNumber(r - 1, LogStore::TimeStampColumn));
    return largest;
}

class LogProgramLinks : public LogProgramTest, public ::testing::WithParamInterface<bool> {};

std::string linkName(const ::testing::TestParamInfo<bool> &info)
{
    return info.param ? "pty" : "TCP";
}

} // namespace

TEST_P(LogProgramLinks, ACountRunWritesThatManyRowsAsTheExportWritesThem)
{
    const Outcome o = run(link(GetParam()) + QStringList{"--count", "12", "--interval", "0.1", "--output", output});
    ASSERT_EQ(o.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(o.err, ""); // standard error is not a terminal
    const LogStore log = imported(output);
    EXPECT_EQ(log.rowCount(), 12);
    EXPECT_EQ(log.header(LogStore::Data1Column), "Vdc");
    expectWholeLogFile(output);
    // At the interval: the 12 readings take at least 1.1 s of the run.
    EXPECT_GE(*log.cellNumber(11, LogStore::TimeStampColumn), 1.1);
}

TEST_P(LogProgramLinks, SigtermMidRunLeavesACompleteFile)
{
    const std::unique_ptr<QProcess> process = start(link(GetParam()) + QStringList{"--interval", "0", "--output", output});
    ASSERT_TRUE(rowsInOutput(5));
    ::kill(pid_t(process->processId()), SIGTERM);
    const Outcome o = finish(*process, 5000);
    ASSERT_EQ(o.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    expectWholeLogFile(output);
    EXPECT_GE(imported(output).rowCount(), 5);
}

TEST_P(LogProgramLinks, KilledMidRunItLeavesAFileTheImportReads)
{
    const std::unique_ptr<QProcess> process = start(link(GetParam()) + QStringList{"--interval", "0", "--output", output});
    ASSERT_TRUE(rowsInOutput(8));
    process->kill();
    process->waitForFinished();
    const CsvFileImport read = importCsvFile(output, NaturalColumnOrder);
    ASSERT_EQ(read.outcome, CsvFileImport::Read);
    EXPECT_GE(read.content.log.rowCount(), 8);
    // Every line on the disk is a whole row: each is handed to the system in one piece.
    expectWholeLogFile(output);
}

INSTANTIATE_TEST_SUITE_P(Links, LogProgramLinks, ::testing::Bool(), linkName);

TEST_F(LogProgramTest, ADurationEndsTheRunOnTime)
{
    const Outcome o = run(link(false) + QStringList{"--duration", "3s", "--interval", "0.5", "--output", output});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const LogStore log = imported(output);
    // Readings due at 0, 0.5, ... 2.5 s; the one due at 3 s is past the end.
    EXPECT_EQ(log.rowCount(), 6);
    EXPECT_LT(*log.cellNumber(log.rowCount() - 1, LogStore::TimeStampColumn), 3.0);
    EXPECT_GE(o.ms, 3000);
    EXPECT_LT(o.ms, 3000 + 4000); // connecting and closing take far less than that
}

TEST_F(LogProgramTest, JsonLinesOnStandardOutputParseLineByLine)
{
    const Outcome o = run(link(false)
                          + QStringList{"--count", "8", "--interval", "0", "--second", "FREQ", "--output", "-", "--format", "jsonl"});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QList<QByteArray> lines = o.out.split('\n');
    ASSERT_EQ(lines.size(), 9) << o.out.toStdString(); // eight lines, each ended
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 8; ++i) {
        QJsonParseError error;
        const QJsonObject reading = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        EXPECT_EQ(reading.value("id").toInt(), i + 1);
        EXPECT_TRUE(reading.value("main_valid").toBool());
        EXPECT_EQ(reading.value("main_units").toString(), "Vdc");
        EXPECT_TRUE(reading.value("second_valid").toBool());
        EXPECT_EQ(reading.value("second_units").toString(), "HZ");
        EXPECT_TRUE(reading.value("time").isDouble());
    }
    // The second display was asked for its function before the run.
    EXPECT_TRUE(sim->trace().lines().contains("FREQ2;*OPC?"));
}

TEST_F(LogProgramTest, CsvOnStandardOutputIsTheLogFilesLinesInUtf8)
{
    const Outcome o = run(link(true) + QStringList{"--count", "3", "--interval", "0", "--output", "-"});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QList<QByteArray> lines = o.out.split('\n');
    ASSERT_EQ(lines.size(), 5) << o.out.toStdString();
    EXPECT_EQ(lines[0], "Data Log;\"ORVELTRON, K472, 0, 1.01\";Vdc;");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(QByteArray::number(i) + ';')) << lines[i].toStdString();
}

TEST_F(LogProgramTest, DownloadWritesTheMetersLog)
{
    MeterSettings settings = sim->meter().settings();
    settings.logCount = 250;
    sim->meter().setSettings(settings);
    const QString path = dir.filePath("meter.csv");
    const Outcome o = run(link(false) + QStringList{"--download", path});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const LogStore log = imported(path);
    ASSERT_EQ(log.rowCount(), 250);
    EXPECT_EQ(log.header(LogStore::Data1Column), "Values");
    EXPECT_EQ(log.header(LogStore::Data2Column), "Units");
    EXPECT_EQ(log.cellText(0, LogStore::TimeStampColumn), "--");
    EXPECT_EQ(log.cellText(249, LogStore::Data2Column), "VDC");
    EXPECT_EQ(fileBytes(path), exported(log, NaturalColumnOrder, MeterIdn));

    // An empty meter log writes no file and says so.
    settings.logCount = 0;
    sim->meter().setSettings(settings);
    const QString empty = dir.filePath("empty.csv");
    const Outcome none = run(link(true) + QStringList{"--download", empty});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.err, "k472-log: Log file is empty\n");
    EXPECT_FALSE(QFile::exists(empty));
}

// Each way a run can fail, its exit status and the one line on standard error.
struct ExitCase {
    std::string name;
    QStringList (*arguments)(LogProgramTest &t, const QString &output);
    void (*prepare)(Simulator &sim);
    int exitCode;
    QString err; // the start of standard error
};

class LogProgramExits : public LogProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(LogProgramExits, EachFailureHasItsStatusAndReason)
{
    const ExitCase &c = GetParam();
    if (c.prepare)
        c.prepare(*sim);
    const Outcome o = run(c.arguments(*this, output));
    ASSERT_EQ(o.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
    EXPECT_TRUE(o.err.startsWith(c.err)) << o.err.toStdString();
    EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Exits, LogProgramExits,
                         ::testing::Values(ExitCase{"bad arguments",
                                                    [](LogProgramTest &, const QString &) {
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
                                                        return QStringList{"--serial", t.dir.filePath("ttyNone"), "--output", out};
                                                    },
                                                    nullptr, 3, "k472-log: Connection failed: Couldn't find or configure "},
                                           ExitCase{"another device, TCP",
                                                    [](LogProgramTest &t, const QString &out) {
                                                        return t.link(false) + QStringList{"--output", out};
                                                    },
                                                    [](Simulator &sim) {
                                                        MeterSettings s = sim.meter().settings();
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
                                                        return t.link(false) + QStringList{"--output", t.dir.filePath("none/run.csv")};
                                                    },
                                                    nullptr, 1, "k472-log: Cannot write "}),
                         CaseNamedBy<&ExitCase::name>());

TEST_F(LogProgramTest, ALinkLostWithoutReconnectionEndsTheRunWithTheFileWhole)
{
    const std::unique_ptr<QProcess> process = start(link(true) + QStringList{"--interval", "0", "--output", output});
    ASSERT_TRUE(rowsInOutput(5));
    sim->vanishSerial();
    const Outcome o = finish(*process, 10000);
    EXPECT_EQ(o.exitCode, 4) << o.err.toStdString();
    EXPECT_TRUE(o.err.startsWith("k472-log: Connection failed: Couldn't find or configure " + sim->ptyPath())) << o.err.toStdString();
    expectWholeLogFile(output);
}

TEST_F(LogProgramTest, ALinkNotRegainedWithinTheLimitEndsTheRun)
{
    const std::unique_ptr<QProcess> process = start(link(true) + QStringList{"--interval", "0", "--reconnect=2s", "--output", output});
    ASSERT_TRUE(rowsInOutput(5));
    QElapsedTimer lost;
    lost.start();
    sim->vanishSerial();
    const Outcome o = finish(*process, 15000);
    EXPECT_EQ(o.exitCode, 4) << o.err.toStdString();
    EXPECT_EQ(o.err, QString::fromUtf8("k472-log: Link lost — not regained within 2 s\n"));
    EXPECT_GE(lost.elapsed(), 2000);
    expectWholeLogFile(output);
}

// With --reconnect the run goes on once the meter is back: IDs go on, the time stamps jump over
// the gap, no row is made up for it.
TEST_F(LogProgramTest, APtyThatVanishesAndReturnsKeepsTheRunGoing)
{
    const std::unique_ptr<QProcess> process = start(
        link(true) + QStringList{"--interval", "0.2", "--reconnect", "--verbose", "--output", output}, dir.filePath("err.txt"));
    ASSERT_TRUE(rowsInOutput(4));
    sim->vanishSerial();
    ASSERT_TRUE(waitFor([&] { return fileBytes(dir.filePath("err.txt")).contains("Link lost \xe2\x80\x94 reconnecting"); }, 8000));
    const qsizetype atLoss = imported(output).rowCount();
    ASSERT_TRUE(waitFor([&] { return fileBytes(dir.filePath("err.txt")).contains("reconnecting (2 s)"); }, 8000))
        << fileBytes(dir.filePath("err.txt")).toStdString();
    EXPECT_EQ(imported(output).rowCount(), atLoss); // nothing made up for the missing time
    ASSERT_TRUE(sim->restoreSerial());
    ASSERT_TRUE(rowsInOutput(atLoss + 6, 15000));
    ::kill(pid_t(process->processId()), SIGTERM);
    const Outcome o = finish(*process, 5000);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(fileBytes(dir.filePath("err.txt")).contains("Link regained after "));
    expectWholeLogFile(output);
    EXPECT_GE(largestStep(imported(output)), 2.0);
}

TEST_F(LogProgramTest, AnotherMeterAfterTheReturnEndsTheRun)
{
    const std::unique_ptr<QProcess> process = start(link(true) + QStringList{"--interval", "0", "--reconnect", "--output", output});
    ASSERT_TRUE(rowsInOutput(4));
    sim->vanishSerial();
    MeterSettings other = sim->meter().settings();
    other.idn = QStringLiteral("ORVELTRON, K472, 999, 1.01");
    sim->meter().setSettings(other);
    ASSERT_TRUE(sim->restoreSerial());
    const Outcome o = finish(*process, 10000);
    EXPECT_EQ(o.exitCode, 4);
    EXPECT_EQ(o.err, QString::fromUtf8("k472-log: Link lost \u2014 another device answered: ORVELTRON, K472, 999, 1.01\n"));
    expectWholeLogFile(output);
}

TEST_F(LogProgramTest, TcpDroppedAndRefusedForAWhileThenBack)
{
    const std::unique_ptr<QProcess> process = start(
        link(false) + QStringList{"--interval", "0.2", "--reconnect=1m", "--verbose", "--output", output}, dir.filePath("err.txt"));
    ASSERT_TRUE(rowsInOutput(4));
    sim->refuseConnections(true);
    sim->dropClient();
    // The link's own three attempts come first, then one each second.
    ASSERT_TRUE(waitFor([&] { return fileBytes(dir.filePath("err.txt")).contains("reconnecting (1 s)"); }, 10000));
    const qsizetype atLoss = imported(output).rowCount();
    sim->refuseConnections(false);
    ASSERT_TRUE(rowsInOutput(atLoss + 6, 15000));
    ::kill(pid_t(process->processId()), SIGTERM);
    EXPECT_EQ(finish(*process, 5000).exitCode, 0);
    expectWholeLogFile(output);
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
    EXPECT_EQ(importCsvFile(output, NaturalColumnOrder).outcome, CsvFileImport::Read);
}

// The meter's log downloaded to a file system that fills up: the system's reason in its words, exit
// status 1, and the file that was there left as it was.
TEST_F(LogProgramTest, ADownloadToAFullDiskSaysWhyAndLeavesTheOldFile)
{
    QTemporaryDir small;
    const SmallFileSystem disk(QFile::encodeName(small.path()).constData(), 12);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system needs the privilege to mount one";
    MeterSettings settings = sim->meter().settings();
    settings.logCount = 2000;
    sim->meter().setSettings(settings);
    const QString path = QDir(small.path()).filePath("meter.csv");
    ASSERT_TRUE(writeFileBytes(path, "the previous download"));
    const Outcome o = run(link(false) + QStringList{"--download", path});
    EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
    EXPECT_EQ(o.err, "k472-log: Cannot write " + path + ": No space left on device\n");
    EXPECT_EQ(fileBytes(path), "the previous download");
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"meter.csv"});
}
