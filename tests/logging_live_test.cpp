/*
 * Runs the control form against the simulator over a real link, once for each link kind, with a
 * 250 ms log interval set before connecting. SetUp waits until the first reading shows in Vdc, so
 * the units are locked before any run. Tests start and stop runs and drop the link, then wait
 * through qWaitFor helpers on the log count or the connection state. They check that IDs, readings
 * and hundredth-second stamps continue across runs and across a reconnection.
 */
#include "FormParts.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "gui/ControlForm.h"
#include "gui/PanelShape.h"
#include "common/NumberText.h"
#include "logging/LogTableModel.h"
#include "gui/LoggerForm.h"
#include "sim/Simulator.h"

#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Logging runs against the simulator, over TCP (param false) or the pseudo-terminal (true).
class LoggingLive : public FormWithSimulator<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override
    {
        // Stops this SetUp at once if the base SetUp failed fatally.
        ASSERT_NO_FATAL_FAILURE(FormWithSimulator::SetUp());
        attachLogWindows();
        // The interval is set before connecting, so every run in these tests logs on a 250 ms
        // schedule.
        setLogInterval(*form, loggerSettings, "0.25");
        ASSERT_EQ(form->logInterval(), 250);
        ASSERT_NO_FATAL_FAILURE(connectToSimulator(GetParam()));
        // The units are locked once the first reading is in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return showsReadingIn(*form, "Vdc"); }, 5000));
    }

    const LogStore &log() const { return book.store(); }
    // Reads the stamp's number directly, so each row checked must have a numeric time stamp.
    double timeStamp(qsizetype row) const { return *log().cellNumber(row, LogStore::TimeStampColumn); }

    bool logs(qsizetype rows, int ms = 8000)
    {
        // Waits for at least the given row count, since more rows may arrive before the check.
        return QTest::qWaitFor([&] { return log().LogCount() >= rows; }, ms);
    }

    bool disconnected(int ms = 10000)
    {
        // Requires both the Disconnected state and a stopped link thread, so a test does not go on
        // while the thread is still ending.
        return QTest::qWaitFor([&] { return form->connectionState() == Disconnected && !linkThreadRunning(*form); }, ms);
    }

    // Rows [begin, end) of one run that continued from offset seconds: IDs counting on, the
    // readings, time stamps in hundredths that follow the 250 ms schedule.
    void expectRun(qsizetype begin, qsizetype end, double offset)
    {
        for (qsizetype r = begin; r < end; ++r) {
            SCOPED_TRACE(r);
            // IDs count from 1 across the whole log, so row r carries r+1.
            EXPECT_EQ(log().cellText(r, LogStore::IndexColumn), QString::number(r + 1));
            EXPECT_EQ(log().cellText(r, LogStore::Data1Column), "1.5");
            EXPECT_EQ(log().cellText(r, LogStore::Data2Column), "--");
            const QString stamp = log().cellText(r, LogStore::TimeStampColumn);
            EXPECT_EQ(stamp, generalNumberText(timeStamp(r)));
            EXPECT_LE(stamp.section('.', 1).size(), 2); // hundredths
            // Row k of a run is at least 0.25·k s past the offset, minus 1e-9 for rounding; row 2
            // of a run from 0 is at least 0.5 s.
            EXPECT_GE(timeStamp(r), offset + 0.25 * double(r - begin) - 1e-9);
            if (r > begin) {
                EXPECT_GT(timeStamp(r), timeStamp(r - 1));
            }
        }
    }
};

} // namespace

TEST_P(LoggingLive, RunsContinueTheLogAndTheTableShowsIt)
{
    form->ShowLogTable();
    EXPECT_EQ(QRect(table->pos(), table->size()), QRect(form->x() + form->width(), form->y(), 440, form->height()));
    // The "Connected to" message is one that run progress does not replace, until it is cleared.
    EXPECT_TRUE(statusText(*form).startsWith("Connected to ")); // a message progress leaves alone
    form->RunStopButtonClick();
    ASSERT_TRUE(book.running());
    EXPECT_EQ(log().header(LogStore::Data1Column), "Vdc");
    EXPECT_EQ(log().header(LogStore::Data2Column), "");
    ASSERT_TRUE(logs(5));
    EXPECT_TRUE(statusText(*form).startsWith("Connected to "));
    // Clearing the status line lets the progress message appear.
    form->StatusMessage(QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusText(*form).startsWith("Logged "); }, 3000));
    EXPECT_TRUE(statusText(*form).contains(" readings over 0")) << statusText(*form).toStdString();
    form->RunStopButtonClick();
    ASSERT_FALSE(book.running());
    const qsizetype firstRun = log().LogCount();
    EXPECT_LT(timeStamp(0), 0.5);
    expectRun(0, firstRun, 0);
    EXPECT_EQ(log().ElapsedOffset, log().LastElapsed);

    // Readings during this 700 ms pause are not logged, and the next run's first stamp stays
    // within 0.5 s of the last one.
    QTest::qWait(700); // not counted
    EXPECT_EQ(log().LogCount(), firstRun);
    form->RunStopButtonClick();
    ASSERT_TRUE(logs(firstRun + 4));
    form->RunStopButtonClick();
    const qsizetype both = log().LogCount();
    expectRun(firstRun, both, timeStamp(firstRun - 1));
    EXPECT_GE(timeStamp(firstRun), timeStamp(firstRun - 1));
    EXPECT_LT(timeStamp(firstRun) - timeStamp(firstRun - 1), 0.5); // the pause is not in the log

    ASSERT_TRUE(QTest::qWaitFor([&] { return part<QTableView>(*table, "LogGrid")->model()->rowCount() == both; }, 2000));
    EXPECT_EQ(part<QTableView>(*table, "LogGrid")->model()->headerData(2, Qt::Horizontal).toString(), "Vdc");
    const QAbstractItemModel *model = part<QTableView>(*table, "LogGrid")->model();
    EXPECT_EQ(model->data(model->index(int(both - 1), 0)).toString(), QString::number(both));
    // The table keeps scrolling to the newest row as rows come in.
    EXPECT_TRUE(table->followsNewest());
}

TEST_P(LoggingLive, HoldFreezesTheLabelsButReadingsAreStillLogged)
{
    form->HoldButtonClick();
    // The meter now reads 1.75, but under Hold the label keeps 1.50000 while the run logs 1.75.
    sim->meter().setMainSource(ReadingSource::steady(1.75));
    form->RunStopButtonClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().LogCount() > 0 && log().cellText(log().LogCount() - 1, 2) == "1.75"; }, 6000));
    EXPECT_EQ(label(*form, "CurrentReading")->text(), "1.50000");
}

TEST_P(LoggingLive, ARunEndsWithTheConnectionAndTheLogStays)
{
    form->RunStopButtonClick();
    ASSERT_TRUE(logs(3));
    if (GetParam()) {
        // Serial: the port disappears. Network: new connections are refused first, then the
        // current client is dropped, so the link stays down until the test restores it.
        sim->vanishSerial();
    } else {
        sim->refuseConnections(true);
        sim->dropClient();
    }
    ASSERT_TRUE(disconnected());
    EXPECT_FALSE(book.running());
    const qsizetype kept = log().LogCount();
    EXPECT_GE(kept, 3);
    EXPECT_EQ(log().ElapsedOffset, log().LastElapsed);
    expectRun(0, kept, 0);
    // Disconnected, the run cannot be restarted, but the kept log can still be cleared.
    EXPECT_FALSE(shape(*form, "RunStopButton")->isEnabled());
    EXPECT_TRUE(shape(*form, "ManLogButton")->isEnabled());

    // Connected again, a new run continues the same log.
    if (GetParam())
        ASSERT_TRUE(sim->restoreSerial());
    else
        sim->refuseConnections(false);
    form->Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Connected; }, 5000));
    // Waits for a Vdc reading, so the units are relocked as before and the new run continues the
    // log without a question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsReadingIn(*form, "Vdc"); }, 5000));
    form->RunStopButtonClick();
    ASSERT_TRUE(book.running());
    ASSERT_TRUE(logs(kept + 2));
    // The first row of the new run continues the IDs and stamps of the kept rows.
    EXPECT_EQ(log().cellText(kept, LogStore::IndexColumn), QString::number(kept + 1));
    EXPECT_GE(timeStamp(kept), timeStamp(kept - 1));
    EXPECT_LT(timeStamp(kept) - timeStamp(kept - 1), 0.5);
}

// Names each instance by its link: false is Network, true is Serial.
INSTANTIATE_TEST_SUITE_P(Links, LoggingLive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Serial" : "Network"; });
