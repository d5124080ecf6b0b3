/*
 * Tests LogRun, which times readings against a stopwatch, appends them as rows to its LogStore and
 * works out status texts and the steps for starting, stopping and clearing. The fixture's run
 * reads its clock from the member now, so each test moves time by assigning now and then calls
 * loggingTick with a snapshot of the readings. The expected results fix the schedule: reading n of
 * a run is due n intervals after its start, a tick appends at most one row, and linkRegained skips
 * missed readings once. They also fix how time stamps carry across runs through ElapsedOffset and
 * which status texts a tick may replace.
 */
#include "QtPrinters.h"
#include "logging/LogPoints.h"
#include "logging/LogRun.h"
#include "logging/LoggingTick.h"

#include <gtest/gtest.h>

namespace {

// A logger whose run stopwatch reads a clock the test sets.
class LogRunTest : public ::testing::Test {
protected:
    // Milliseconds the clock returns; the start is not zero, so stamps such as "2.15" show they
    // are counted from the run's start.
    qint64 now = 1'000'000;
    // The lambda captures this, so every read of the clock sees the latest value assigned to now.
    LogRun run{[this] { return now; }};
    DisplaySlots readings;

    // Sets only the main and sub slots of the snapshot that each tick reads.
    void setReadings(bool mainValid, double main, bool subValid, double sub)
    {
        readings.readingValid[SlotMain] = mainValid;
        readings.readingValue[SlotMain] = main;
        readings.readingValid[SlotSub] = subValid;
        readings.readingValue[SlotSub] = sub;
    }

    // By default a tick has no status text, a new main reply and a 1000 ms interval; the second
    // input field is whether the meter is connected, always true here.
    LoggingTickResult tick(const QString &status = {}, bool mainReplyTaken = true, qint64 interval = 1000)
    {
        // The snapshot goes in by address, so a later setReadings changes what the next tick logs.
        return loggingTick(run, {mainReplyTaken, true, &readings, interval, status});
    }

    QString cell(qsizetype row, int column) const { return run.Log.cellText(row, column); }
};

} // namespace

TEST_F(LogRunTest, DueTimesCountFromTheRunStartWithoutDriftOrCatchingUp)
{
    run.SetLogging(true, "Vdc", "");
    setReadings(true, 1.5, false, 0);
    // Ticks in ms after the start; a tick at 1000 is missed.
    const struct {
        qint64 at;
        bool logs;
    } ticks[] = {{0, true}, {400, false}, {2150, true}, {2200, true}, {2400, false}, {2999, false}, {3000, true}, {3010, false}};
    for (const auto &t : ticks) {
        now = 1'000'000 + t.at;
        SCOPED_TRACE(t.at);
        EXPECT_EQ(tick().appended, t.logs);
    }
    EXPECT_EQ(run.Log.LogCount(), 4);
    // Stamps are seconds since the run start, printed without trailing zeros: 2150 ms gives "2.15"
    // and 2200 ms gives "2.2".
    EXPECT_EQ(cell(1, LogStore::TimeStampColumn), "2.15");
    EXPECT_EQ(cell(2, LogStore::TimeStampColumn), "2.2");
}

TEST_F(LogRunTest, AfterALostLinkTheRunGoesOnAtItsIntervalWithoutCatchingUp)
{
    run.SetLogging(true, "Vdc", "");
    setReadings(true, 1.5, false, 0);
    const qint64 start = now;
    // Sets the clock to ms after the start and ticks; false for mainReplyTaken models a tick with
    // no new reply.
    const auto at = [&](qint64 ms, bool mainReplyTaken = true) {
        now = start + ms;
        return tick({}, mainReplyTaken);
    };
    EXPECT_TRUE(at(0).appended);
    EXPECT_TRUE(at(1000).appended);
    // The link is lost from 1500 ms and back at 9800 ms; the first reading comes at 10,250 ms.
    now = start + 9800;
    // While a run is going, linkRegained moves the schedule past the readings missed during the
    // outage.
    run.linkRegained();
    // A reading is due, but no new main reply arrived, so nothing is logged and the reading stays
    // pending.
    EXPECT_FALSE(at(10000, false).appended);
    // The reading due at 10 s is taken at once, the next at 11 s: no burst of the missed ones.
    const LoggingTickResult back = at(10250);
    EXPECT_TRUE(back.appended);
    // Only three rows exist at 10.25 s; without the skip, the readings due during the outage would
    // count against the run as lag.
    EXPECT_EQ(back.statusText, "Logged 3 readings over 10s"); // not "behind"
    EXPECT_FALSE(at(10350).appended);
    EXPECT_FALSE(at(10999).appended);
    EXPECT_TRUE(at(11000).appended);
    EXPECT_FALSE(at(11100).appended);
    // A late tick later on is caught up as ever: the skip was once.
    EXPECT_TRUE(at(13100).appended);
    EXPECT_TRUE(at(13150).appended);
    // IDs go on, the time stamps jump over the gap.
    ASSERT_EQ(run.Log.LogCount(), 6);
    EXPECT_EQ(cell(2, LogStore::IndexColumn), "3");
    EXPECT_EQ(cell(1, LogStore::TimeStampColumn), "1");
    EXPECT_EQ(cell(2, LogStore::TimeStampColumn), "10.25");
    EXPECT_EQ(cell(3, LogStore::TimeStampColumn), "11");
    // A new run starts its schedule afresh, and a link regained without a run skips nothing.
    run.SetLogging(false, {}, {});
    run.linkRegained();
    run.SetLogging(true, "Vdc", "");
    EXPECT_EQ(run.dueCount(), 0);
    now += 60000;
    // Sixty seconds after the new start, two ticks at the same instant each log one of the many
    // due readings; a skip left pending by the earlier linkRegained would have left the second
    // tick with nothing due.
    EXPECT_TRUE(tick().appended);
    EXPECT_TRUE(tick().appended);
}

TEST_F(LogRunTest, DueTimesDoNotDriftOverLongRuns)
{
    // Ten days at 1 s, every tick between 1 and 40 ms late: still one reading per second.
    run.SetLogging(true, "", "");
    const qint64 start = now;
    const qint64 days = 10;
    for (qint64 second = 0; second < days * 86400; ++second) {
        // For the last second, 863999 × 7 mod 40 is 33, so that tick comes 34 ms late at
        // 863999.034 s, which truncates to the expected "863999.03".
        now = start + second * 1000 + 1 + (second * 7) % 40;
        // Calls the due check and the append directly, not through loggingTick, with empty units.
        if (run.IsReadingDue(1000))
            run.AppendReading(true, 1, false, 0);
    }
    // Exactly one row per second over 864,000 seconds: the lateness never adds up to a skipped or
    // doubled second.
    EXPECT_EQ(run.Log.LogCount(), days * 86400);
    EXPECT_EQ(run.Log.cellText(run.Log.LogCount() - 1, LogStore::TimeStampColumn), "863999.03");
}

TEST_F(LogRunTest, ReadingsOnlyOnTicksWithANewMainReplyWhileRunningAndConnected)
{
    setReadings(true, 1.5, true, 50);
    EXPECT_FALSE(tick().appended); // no run
    run.SetLogging(true, "Vdc", "Hz");
    EXPECT_FALSE(tick({}, false).appended);
    // Built by hand to pass false in the connected field.
    EXPECT_FALSE(loggingTick(run, {true, false, &readings, 1000, {}}).appended); // not connected
    EXPECT_TRUE(tick().appended);
    EXPECT_EQ(run.Log.LogCount(), 1);
}

TEST_F(LogRunTest, TimeStampsAndIdsContinueAcrossRunsAndDisconnects)
{
    setReadings(true, 1.5, false, 0);
    run.SetLogging(true, "Vdc", "");
    // 12,345 ms is 12.345 s, cut to 12.34 rather than rounded to 12.35.
    now += 12345; // truncated to hundredths: 12.34
    run.AppendReading(true, 1.5, false, 0);
    EXPECT_EQ(run.Log.LastElapsed, 12.34);
    run.SetLogging(false, {}, {});
    // Stopping carries the last stamp into ElapsedOffset, and the next run's stamps are added to
    // it.
    EXPECT_EQ(run.Log.ElapsedOffset, 12.34);

    now += 60000; // the time between runs does not count
    run.SetLogging(true, "Vdc", "");
    now += 509;
    run.AppendReading(true, 1.5, false, 0);
    EXPECT_EQ(cell(1, LogStore::IndexColumn), "2");
    // 12.34 plus 0.509 s is 12.849, again cut to "12.84"; the ID goes on from the first run.
    EXPECT_EQ(cell(1, LogStore::TimeStampColumn), "12.84");
    EXPECT_EQ(run.Log.RunStartCount, 1);

    // EndRun both stops the run and moves the last stamp into ElapsedOffset, as stopping by hand
    // does.
    run.EndRun(); // the connection ended
    EXPECT_FALSE(run.LoggingRunning);
    EXPECT_EQ(run.Log.ElapsedOffset, run.Log.LastElapsed);
    now += 5000;
    run.SetLogging(true, "Vdc", "");
    now += 1000;
    run.AppendReading(true, 1.5, false, 0);
    EXPECT_EQ(cell(2, LogStore::IndexColumn), "3");
    // 12.84 plus 1 s; the 5 s spent stopped are not counted.
    EXPECT_EQ(cell(2, LogStore::TimeStampColumn), "13.84");
}

TEST_F(LogRunTest, EndingTheConnectionWithoutARunKeepsTheOffset)
{
    run.Log.ElapsedOffset = 120.5; // an imported log continues from its last time stamp
    run.EndRun();
    EXPECT_EQ(run.Log.ElapsedOffset, 120.5);
}

TEST_F(LogRunTest, InvalidReadingsAreDashesAndNoNumbers)
{
    run.SetLogging(true, "Vdc", "");
    // An invalid reading is stored as dashes whatever its value, so the 7 given for the sub
    // reading never reaches the log.
    run.AppendReading(true, -0.00125, false, 7);
    run.AppendReading(false, 0, false, 7);
    EXPECT_EQ(cell(0, LogStore::Data1Column), "-0.00125");
    EXPECT_EQ(cell(0, LogStore::Data2Column), "--");
    EXPECT_EQ(cell(1, LogStore::Data1Column), "--");
    EXPECT_FALSE(run.Log.cellNumber(1, LogStore::Data1Column));
    EXPECT_FALSE(run.Log.cellNumber(0, LogStore::Data2Column));
    // Every sub cell is dashes, so the second series of graph points is empty.
    EXPECT_EQ(LogPoints::of(run.Log).second.size(), 0);
    // Appending readings leaves the log marked unsaved.
    EXPECT_FALSE(run.Log.LogSaved);
}

TEST_F(LogRunTest, RunStartTakesTheLockedUnits)
{
    run.SetLogging(true, "mVdc", "Hz");
    EXPECT_EQ(run.Log.header(LogStore::Data1Column), "mVdc");
    EXPECT_EQ(run.Log.header(LogStore::Data2Column), "Hz");
    EXPECT_EQ(mainAxisTitle("mVdc"), "Main Reading mVdc");
    // An empty unit still leaves the space after the label.
    EXPECT_EQ(subAxisTitle(""), "2nd Reading ");
}

TEST_F(LogRunTest, RunStopSteps)
{
    const QString question =
        "UNITS HAVE CHANGED: CLEAR THE LOG?\n\nThe log contains data with units of 'V' and '' - The readings are now in "
        "'mV' and 'Hz'. If you continue, the log will be cleared.\n\nDo you want to clear the log and continue?";
    // Each case gives the connection, whether a run is going, the units in the log's headers and
    // the current units; a unit change only matters when a connected run starts over a log with
    // headers, and the question quotes both pairs, matching the last case.
    const struct {
        const char *name;
        bool connected, running;
        QString logMain, logSub, nowMain, nowSub;
        RunStopStep::Kind kind;
    } cases[] = {
        {"idle and disconnected", false, false, "V", "", "V", "", RunStopStep::Ignore},
        {"running and disconnected stops", false, true, "V", "", "mV", "", RunStopStep::Toggle},
        {"empty headers never ask", true, false, "", "", "mV", "Hz", RunStopStep::Toggle},
        {"stopping never asks", true, true, "V", "", "mV", "Hz", RunStopStep::Toggle},
        {"unchanged units continue", true, false, "V", "Hz", "V", "Hz", RunStopStep::Toggle},
        {"changed units ask", true, false, "V", "", "mV", "Hz", RunStopStep::AskUnits},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default-built LogRun per case, so no state carries from one case to the next.
        LogRun r;
        r.Log.setUnitHeaders(c.logMain, c.logSub);
        r.LoggingRunning = c.running;
        const RunStopStep step = r.runStopStep(c.connected, c.nowMain, c.nowSub);
        EXPECT_EQ(step.kind, c.kind);
        if (step.kind == RunStopStep::AskUnits) {
            EXPECT_EQ(step.question, question);
        }
    }
}

TEST_F(LogRunTest, ClearAsksOnlyForALogWithReadings)
{
    // An empty log clears without asking, one with a reading asks first, and clearing is ignored
    // while a run is going.
    EXPECT_EQ(run.clearStep().kind, ClearStep::Clear);
    run.AppendReading(true, 1, true, 2);
    EXPECT_EQ(run.clearStep().kind, ClearStep::Ask);
    EXPECT_EQ(run.clearStep().question, "Are you sure you want to clear the log?");
    run.LoggingRunning = true;
    EXPECT_EQ(run.clearStep().kind, ClearStep::Ignore);
}

TEST_F(LogRunTest, ProgressTextAndWhichStatusTextsItReplaces)
{
    const struct {
        QString status;
        bool replaced;
    } cases[] = {
        {"", true},
        {"  \t", true},
        {"Logged 4 readings over 03s", true},
        {"No Response from meter", true},
        {"Timed out waiting", true},
        {"Unsaved log not protected: /data/unsaved-log-1.csv: No space left on device", false}, // stays in sight
        {"No response from interface...", false},                                               // letter case differs
        {" Logged", false},                                                                     // the prefixes are compared untrimmed
        {"Connected to ORVELTRON, K472", false},
    };
    run.SetLogging(true, "Vdc", "");
    setReadings(true, 1.5, false, 0);
    // at follows the ms since the first tick, so the expected status gives the whole seconds,
    // zero-padded to two digits: the fourth tick at 3000 ms reads "over 03s".
    qint64 at = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        const LoggingTickResult result = tick(c.status);
        ASSERT_TRUE(result.appended);
        // Replaced statuses are empty, blank, or begin with the progress or no-reply prefixes; for
        // any other status, statusText has no value and the shown status stays.
        if (c.replaced) {
            EXPECT_EQ(result.statusText,
                      "Logged " + QString::number(run.Log.LogCount()) + " readings over "
                          + QStringLiteral("%1s").arg(at / 1000, 2, 10, QLatin1Char('0')));
        } else {
            EXPECT_FALSE(result.statusText);
        }
        at += 1000;
        now += 1000;
    }
}

TEST_F(LogRunTest, ReadingsBehindWhenTheMeterIsSlowerThanTheInterval)
{
    run.SetLogging(true, "Vdc", "");
    setReadings(true, 1.5, false, 0);
    // A reading every 1500 ms at an interval of 1000 ms: one record per reading.
    QStringList texts;
    for (int i = 0; i < 5; ++i) {
        const LoggingTickResult result = tick("Connected");
        ASSERT_TRUE(result.appended);
        // A statusText with no value means the tick leaves "Connected" in place, recorded here as
        // "(kept)".
        texts << result.statusText.value_or("(kept)");
        now += 1500;
    }
    EXPECT_EQ(texts, QStringList(5, "(kept)")); // the lag stays within two intervals
    // Ticks came at 0 to 6000 ms; the next comes at 13,500 ms, a gap of 7.5 intervals.
    now += 6000;
    const LoggingTickResult late = tick("Connected");
    ASSERT_TRUE(late.appended);
    // Now far behind, the tick reports progress and the lag in place of "Connected"; 13.5 s shows
    // as 13s.
    EXPECT_EQ(late.statusText, "Logged 6 readings over 13s - 7 readings behind!");
}
