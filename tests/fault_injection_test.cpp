// Faults of the meter and of its link while a logging run records, end to end: the real window with
// both log windows shown, connected to the simulator over TCP or a pseudo-terminal. Each fault ends
// in its state (the link recovers and the run goes on, or the connection closes with the run ended
// and the log kept), the log keeps every reading taken, and the window stays responsive throughout.
#include "BuiltFiles.h"
#include "FormParts.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "SimProcess.h"
#include "StallProbe.h"
#include "TestNames.h"
#include "acquisition/UpdateThread.h"
#include "gui/ControlForm.h"
#include "gui/PanelShape.h"
#include "gui/GraphForm.h"
#include "gui/LoggerForm.h"
#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace {

// A responsive window stalls for about 10 ms here, and up to about 250 ms while builds share the
// machine's two cores; a window blocked on the link would stall for one of its waits: at least its
// 1000 ms pauses, 2000 ms for a reply.
constexpr double ResponsiveMs = 750;

// The meter's main readings: each reading takes the next value, all different and rising, so a
// reading logged twice or out of order shows in the log.
QList<double> risingReadings()
{
    QList<double> values;
    for (int i = 0; i < 5000; ++i)
        values << 1.0 + i * 1e-4;
    return values;
}

QString risingReadingsOption()
{
    QStringList texts;
    for (double v : risingReadings())
        texts << QString::number(v, 'g', 10);
    return QStringLiteral("script:") + texts.join(QLatin1Char(','));
}

using Row = std::array<QString, LogStore::ColumnCount>;

class FaultWhileLogging;

// How a test sees that the fault has struck.
enum class Hit {
    AtOnce,      // it needs no sign: the end state follows
    Status,      // the link reported the case's status text
    DashesRow,   // a reading that was not a number was logged as "--"
    FaultUsedUp, // the simulator has sent the faulty reply
};

enum class End {
    RunGoesOn,    // connected, the run logging again
    Disconnected, // the run ended, the log kept
};

struct FaultCase {
    std::string name;
    bool serial;
    bool ownProcess; // the simulator runs as a program of its own (to be killed)
    void (*inject)(FaultWhileLogging &);
    Hit hit;
    QString hitStatus;
    End end;
    // Disconnected: what the status line may be left with (the start of it; "" for an empty line),
    // %1 standing for the port.
    QStringList endStatuses;
    // Ends a fault that lasts, once it has struck; nothing to end when null.
    void (*lift)(FaultWhileLogging &) = nullptr;
    // Disconnected: the device comes back this way, the user connects again and a new run continues
    // the log; null when it does not come back.
    void (*comeBack)(FaultWhileLogging &) = nullptr;
    // The fault is set again each second until it strikes: a display tick shows only the newest
    // reply, so it can miss a single garbled one.
    bool repeat = false;
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class FaultWhileLogging : public FormWithSimulator<::testing::TestWithParam<FaultCase>> {
public:
    // The fixture's parts the ways in reach.
    using FormWithSimulator::sim;
    using FormWithSimulator::simProcess;
    QStringList statuses; // what the link reported on the status line since the fault

protected:
    // The fastest meter, its main readings rising; the built program when the case kills it.
    FaultWhileLogging()
    {
        if (GetParam().ownProcess)
            simulatorProgram = {fromTestFolder(K472_SIM_PROGRAM), "--latency", "0", "--source", risingReadingsOption()};
        else
            simulatorOptions.meter.latencyMs = 0;
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FormWithSimulator::SetUp());
        if (sim)
            sim->meter().setMainSource(ReadingSource::script(risingReadings()));
        attachLogWindows();
        // The shortest interval: a reading at every display tick that brings one.
        setLogInterval(*form, loggerSettings, "0");
        useSimulator(GetParam().serial);
        form->show();
        form->ShowLogTable();
        form->ShowGraphButtonDblClick();
        ASSERT_NO_FATAL_FAILURE(connectAndLog(3));
    }

    const LogStore &log() const { return book.store(); }

    // Connects, starts a run and waits until it has logged that many more readings.
    void connectAndLog(qsizetype readings)
    {
        form->Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Connected; }, 8000));
        QObject::connect(form->findChild<UpdateThread *>(), &UpdateThread::statusMessage, form.get(),
                         [this](const QString &text) { statuses << text; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return showsReadingIn(*form, "Vdc"); }, 8000));
        const qsizetype start = log().LogCount();
        form->RunStopButtonClick();
        ASSERT_TRUE(book.running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().LogCount() >= start + readings; }, 8000));
    }

    bool disconnected(int ms)
    {
        return QTest::qWaitFor([&] { return form->connectionState() == Disconnected && !linkThreadRunning(*form); }, ms);
    }

    std::vector<Row> rows() const
    {
        std::vector<Row> all;
        for (qsizetype r = 0; r < log().LogCount(); ++r)
            all.push_back({log().cellText(r, 0), log().cellText(r, 1), log().cellText(r, 2), log().cellText(r, 3)});
        return all;
    }

    bool dashesSince(qsizetype row) const
    {
        for (qsizetype r = row; r < log().LogCount(); ++r)
            if (log().cellText(r, LogStore::Data1Column) == QLatin1String("--"))
                return true;
        return false;
    }

    qsizetype readingsSince(qsizetype row) const
    {
        qsizetype n = 0;
        for (qsizetype r = row; r < log().LogCount(); ++r)
            n += log().cellNumber(r, LogStore::Data1Column).has_value();
        return n;
    }

    bool struck(const FaultCase &c, qsizetype rowsBefore) const
    {
        switch (c.hit) {
        case Hit::AtOnce:
            return true;
        case Hit::Status:
            return statuses.contains(c.hitStatus);
        case Hit::DashesRow:
            return dashesSince(rowsBefore);
        case Hit::FaultUsedUp:
            return sim->faults().idle();
        }
        return false;
    }

    // The rows logged before the fault are all still there as they were; every row has the next ID;
    // time stamps never go back; each reading was logged once and in the order the meter sent it.
    void expectEveryReadingKept(const std::vector<Row> &before) const
    {
        const std::vector<Row> after = rows();
        ASSERT_GE(after.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
        std::optional<double> lastReading;
        for (qsizetype r = 0; r < qsizetype(after.size()); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(after[std::size_t(r)][0], QString::number(r + 1));
            if (r > 0) {
                EXPECT_GE(*log().cellNumber(r, LogStore::TimeStampColumn), *log().cellNumber(r - 1, LogStore::TimeStampColumn));
            }
            if (const std::optional<double> reading = log().cellNumber(r, LogStore::Data1Column)) {
                if (lastReading) {
                    EXPECT_GT(*reading, *lastReading);
                }
                lastReading = reading;
            }
        }
    }
};

// The ways in.
void killSimulator(FaultWhileLogging &t)
{
    t.simProcess->kill();
}
void dropConnection(FaultWhileLogging &t)
{
    t.sim->dropClient();
}
void vanishPty(FaultWhileLogging &t)
{
    t.sim->vanishSerial();
}
void restorePty(FaultWhileLogging &t)
{
    ASSERT_TRUE(t.sim->restoreSerial());
}
void silence(FaultWhileLogging &t)
{
    t.sim->faults().silence(2);
}
void lateBeyondTheLimit(FaultWhileLogging &t)
{
    t.sim->faults().late(2500);
}
void cutInHalf(FaultWhileLogging &t)
{
    t.sim->faults().garble(Garble::CutHalf, "READ?");
}
void glued(FaultWhileLogging &t)
{
    t.sim->faults().garble(Garble::Glued, "READ?");
}
void nulLaden(FaultWhileLogging &t)
{
    t.sim->faults().nulRun(20000); // beyond the line limits of both links
}
void endless(FaultWhileLogging &t)
{
    t.sim->faults().endless();
}
void stopEndless(FaultWhileLogging &t)
{
    t.sim->faults().stopEndless();
}

const QString Reconnected = QStringLiteral("No response from interface...");
const QString TimedOut = QStringLiteral("Timed out waiting for response from hardware...");
const QString DeviceGone = QStringLiteral("Connection failed: Couldn't find or configure %1");

} // namespace

TEST_P(FaultWhileLogging, EndsInItsStateWithEveryReadingKept)
{
    const FaultCase &c = GetParam();
    const std::vector<Row> before = rows();
    const qsizetype rowsBefore = qsizetype(before.size());
    statuses.clear();
    StallProbe probe;
    probe.start();

    QElapsedTimer sinceSet;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!sinceSet.isValid() || (c.repeat && sinceSet.elapsed() > 1000)) {
                c.inject(*this);
                sinceSet.start();
            }
            return struck(c, rowsBefore);
        },
        15000))
        << "the fault never struck; statuses: " << statuses.join(" | ").toStdString();
    if (c.lift)
        c.lift(*this);

    if (c.end == End::RunGoesOn) {
        const qsizetype atHit = log().LogCount();
        EXPECT_TRUE(QTest::qWaitFor([&] { return readingsSince(atHit) >= 10; }, 20000))
            << "readings since the fault: " << readingsSince(atHit) << "; statuses: " << statuses.join(" | ").toStdString();
        EXPECT_EQ(form->connectionState(), Connected);
        EXPECT_TRUE(book.running());
        EXPECT_NE(form->findChild<UpdateThread *>(), nullptr);
    } else {
        ASSERT_TRUE(disconnected(20000)) << "statuses: " << statuses.join(" | ").toStdString();
        const QString left = statusText(*form);
        EXPECT_TRUE(std::any_of(
            c.endStatuses.begin(), c.endStatuses.end(),
            [&](const QString &s) { return s.isEmpty() ? left.isEmpty() : left.startsWith(s.arg(form->connectionSettings().strCOMPort)); }))
            << "status line: " << statusText(*form).toStdString() << "; statuses: " << statuses.join(" | ").toStdString();
        EXPECT_FALSE(book.running());
        EXPECT_EQ(log().ElapsedOffset, log().LastElapsed);
        EXPECT_FALSE(shape(*form, "RunStopButton")->isEnabled());
        EXPECT_TRUE(shape(*form, "ManLogButton")->isEnabled());
        const qsizetype kept = log().LogCount();
        QTest::qWait(300);
        EXPECT_EQ(log().LogCount(), kept); // nothing logged after the end
    }
    probe.stop();
    RecordProperty("longest_stall_ms", int(probe.longestMs()));
    EXPECT_LT(probe.longestMs(), ResponsiveMs);
    expectEveryReadingKept(before);

    if (c.comeBack) {
        c.comeBack(*this);
        const std::vector<Row> kept = rows();
        ASSERT_NO_FATAL_FAILURE(connectAndLog(3));
        expectEveryReadingKept(kept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultWhileLogging,
    ::testing::Values(
        // The link gives up after three reconnection attempts; or, when one slipped into the dying
        // simulator's queue, the meter has closed the new link before the next command, which ends
        // it quietly.
        FaultCase{"simulator killed, TCP",
                  false,
                  true,
                  killSimulator,
                  Hit::AtOnce,
                  {},
                  End::Disconnected,
                  {"Connection failed - couldn't reconnect: ", ""}},
        FaultCase{"simulator killed, pty", true, true, killSimulator, Hit::AtOnce, {}, End::Disconnected, {DeviceGone}},
        FaultCase{"TCP connection dropped", false, false, dropConnection, Hit::Status, Reconnected, End::RunGoesOn, {}},
        FaultCase{
            "pty vanishes and returns", true, false, vanishPty, Hit::AtOnce, {}, End::Disconnected, {DeviceGone}, nullptr, restorePty},
        FaultCase{"silence, TCP", false, false, silence, Hit::Status, TimedOut, End::RunGoesOn, {}},
        FaultCase{"silence, pty", true, false, silence, Hit::Status, TimedOut, End::RunGoesOn, {}},
        FaultCase{"late reply, TCP", false, false, lateBeyondTheLimit, Hit::Status, TimedOut, End::RunGoesOn, {}},
        FaultCase{"late reply, pty", true, false, lateBeyondTheLimit, Hit::Status, TimedOut, End::RunGoesOn, {}},
        FaultCase{"garbled reply, TCP", false, false, cutInHalf, Hit::DashesRow, {}, End::RunGoesOn, {}, nullptr, nullptr, true},
        FaultCase{"garbled reply, pty", true, false, cutInHalf, Hit::DashesRow, {}, End::RunGoesOn, {}, nullptr, nullptr, true},
        FaultCase{"glued replies, TCP", false, false, glued, Hit::DashesRow, {}, End::RunGoesOn, {}, nullptr, nullptr, true},
        FaultCase{"glued replies, pty", true, false, glued, Hit::DashesRow, {}, End::RunGoesOn, {}, nullptr, nullptr, true},
        // Over TCP a line beyond 16,384 characters breaks the link, which is recovered; the serial
        // link drops NUL bytes as they arrive.
        FaultCase{"NUL-laden reply, TCP", false, false, nulLaden, Hit::Status, Reconnected, End::RunGoesOn, {}},
        FaultCase{"NUL-laden reply, pty", true, false, nulLaden, Hit::FaultUsedUp, {}, End::RunGoesOn, {}},
        // Over TCP the endless line breaks the link; over the serial link the reply is cut at its
        // limit, shown as "--", and the link resynchronises until the meter stops.
        FaultCase{"endless reply, TCP", false, false, endless, Hit::Status, Reconnected, End::RunGoesOn, {}, stopEndless},
        FaultCase{"endless reply, pty", true, false, endless, Hit::DashesRow, {}, End::RunGoesOn, {}, stopEndless}),
    CaseNamedBy<&FaultCase::name>());
