// Reconnection chosen in the window: a link lost while a run records is tried again, and once the
// same meter answers the run goes on: IDs continue, the time stamps jump over the gap, no row is
// made up for it, and the due times that passed are skipped, not caught up. Another meter ends the
// run; the user can still disconnect meanwhile.
#include "FormParts.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "acquisition/UpdateThread.h"
#include "gui/ControlForm.h"
#include "gui/LoggerSettingsForm.h"
#include "link/Reconnection.h"
#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ReconnectTest : public FormWithSimulator<> {
protected:
    QStringList statuses; // what the link reported on the status line
    bool sawReconnecting = false;

    const LogStore &log() const { return book.store(); }
    UpdateThread *linkThread() const { return form->findChild<UpdateThread *>(); }
    QString connectionText() const { return label(*form, "ConnectionStatus")->text(); }
    bool reconnecting() const { return connectionText() == "Reconnecting..."; }

    // Connects with reconnection on, starts a run at the interval and waits for three readings.
    void connectAndLog(bool serial)
    {
        form->attachWindows(nullptr, nullptr, nullptr, &loggerSettings);
        setLogInterval(*form, loggerSettings, "0.25");
        useSimulator(serial);
        changeLink(*form, [](ConnectionSettings &c) { c.reconnect = true; });
        form->Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Connected; }, 8000));
        // The panel's state is looked at as the link thread reports the loss: it is applied first.
        QObject::connect(linkThread(), &UpdateThread::statusMessage, form.get(), [this](const QString &text) { statuses << text; });
        QObject::connect(linkThread(), &UpdateThread::linkLost, form.get(),
                         [this] { sawReconnecting = reconnecting() && label(*form, "CurrentReading")->text() == "--"; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return showsReadingIn(*form, "Vdc"); }, 8000));
        form->RunStopButtonClick();
        ASSERT_TRUE(book.running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().LogCount() >= 3; }, 8000));
    }

    bool reconnectingShown() const
    {
        return std::any_of(statuses.begin(), statuses.end(),
                           [](const QString &s) { return s.startsWith(QString::fromUtf8("Link lost — reconnecting (")); });
    }

    double timeStamp(qsizetype row) const { return *log().cellNumber(row, LogStore::TimeStampColumn); }

    // IDs count on from 1 without a gap, time stamps never go back; the largest step between two
    // rows, in seconds.
    double largestStep() const
    {
        double largest = 0;
        for (qsizetype r = 0; r < log().LogCount(); ++r) {
            EXPECT_EQ(log().cellText(r, LogStore::IndexColumn), QString::number(r + 1));
            if (r > 0) {
                EXPECT_GE(timeStamp(r), timeStamp(r - 1));
                largest = std::max(largest, timeStamp(r) - timeStamp(r - 1));
            }
        }
        return largest;
    }

    // The lost link is back and the run records again.
    void expectRunGoesOn(qsizetype rowsAtLoss)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().LogCount() >= rowsAtLoss + 8; }, 15000))
            << "statuses: " << statuses.join(" | ").toStdString();
        EXPECT_EQ(form->connectionState(), Connected);
        EXPECT_TRUE(book.running());
        EXPECT_FALSE(reconnecting());
        EXPECT_EQ(connectionText(), "CONNECTED");
        EXPECT_TRUE(reconnectingShown()) << statuses.join(" | ").toStdString();
        EXPECT_TRUE(sawReconnecting);
        EXPECT_TRUE(statusText(*form).startsWith(QString::fromUtf8("Link regained after ")))
            << statusText(*form).toStdString() << " after " << statuses.join(" | ").toStdString();
    }

    // After the gap the run goes on at its interval: the rows of the first second after it are
    // no more than that second holds.
    void expectNoCatchingUp(double gapStart)
    {
        qsizetype after = log().LogCount();
        for (qsizetype r = 0; r < log().LogCount(); ++r)
            if (timeStamp(r) > gapStart + 0.5) {
                after = r;
                break;
            }
        ASSERT_LT(after, log().LogCount());
        qsizetype inFirstSecond = 0;
        for (qsizetype r = after; r < log().LogCount() && timeStamp(r) < timeStamp(after) + 1.0; ++r)
            ++inFirstSecond;
        EXPECT_LE(inFirstSecond, 5) << "rows in the first second after the gap";
    }
};

} // namespace

TEST_F(ReconnectTest, PtyVanishesAndReturnsTheRunGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(connectAndLog(true));
    sim->vanishSerial();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reconnecting(); }, 8000));
    const qsizetype atLoss = log().LogCount();
    const double lastBefore = timeStamp(atLoss - 1);
    QTest::qWait(2500);
    EXPECT_EQ(log().LogCount(), atLoss); // nothing made up for the missing time
    EXPECT_EQ(form->connectionState(), Connected);
    EXPECT_TRUE(book.running());
    ASSERT_TRUE(sim->restoreSerial());

    ASSERT_NO_FATAL_FAILURE(expectRunGoesOn(atLoss));
    EXPECT_GE(largestStep(), 2.5); // the gap shows in the time stamps
    EXPECT_EQ(*log().cellNumber(atLoss - 1, LogStore::TimeStampColumn), lastBefore);
    expectNoCatchingUp(lastBefore);
}

TEST_F(ReconnectTest, AnotherMeterAfterTheReturnEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(connectAndLog(true));
    sim->vanishSerial();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reconnecting(); }, 8000));
    const qsizetype kept = log().LogCount();
    MeterSettings other = sim->meter().settings();
    other.idn = QStringLiteral("ORVELTRON, K472, 999, 1.01");
    sim->meter().setSettings(other);
    ASSERT_TRUE(sim->restoreSerial());

    ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Disconnected && !linkThread(); }, 10000));
    EXPECT_EQ(statusText(*form), QString::fromUtf8("Link lost — another device answered: ORVELTRON, K472, 999, 1.01"));
    EXPECT_FALSE(book.running());
    EXPECT_FALSE(reconnecting());
    EXPECT_EQ(log().LogCount(), kept);
    EXPECT_EQ(log().ElapsedOffset, log().LastElapsed);
}

TEST_F(ReconnectTest, TcpDroppedAndRefusedForAWhileThenBack)
{
    ASSERT_NO_FATAL_FAILURE(connectAndLog(false));
    sim->refuseConnections(true);
    sim->dropClient();
    // The link's own three attempts fail first; then it is tried every second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reconnecting(); }, 10000)) << statuses.join(" | ").toStdString();
    const qsizetype atLoss = log().LogCount();
    QTest::qWait(2000);
    EXPECT_EQ(form->connectionState(), Connected);
    sim->refuseConnections(false);
    ASSERT_NO_FATAL_FAILURE(expectRunGoesOn(atLoss));
    EXPECT_TRUE(statuses.contains("Connection problem - attempting to reconnect...")); // the recovery ran first
    EXPECT_GE(largestStep(), 3.0);
}

TEST_F(ReconnectTest, AMeterSilentPastTheLimitIsReconnected)
{
    ASSERT_NO_FATAL_FAILURE(connectAndLog(false));
    sim->faults().silence(1000000);
    QElapsedTimer silent;
    silent.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reconnecting(); }, Reconnection::SilenceLimitMs + 8000));
    EXPECT_GE(silent.elapsed(), Reconnection::SilenceLimitMs);
    const qsizetype atLoss = log().LogCount();
    sim->clearTrace();
    sim->faults().silence(0);
    ASSERT_NO_FATAL_FAILURE(expectRunGoesOn(atLoss));
    EXPECT_TRUE(sim->trace().lines().contains("*idn?")); // the meter was identified again
}

TEST_F(ReconnectTest, DisconnectingWhileReconnectingEndsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(connectAndLog(true));
    sim->vanishSerial();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reconnecting(); }, 8000));
    QElapsedTimer closing;
    closing.start();
    form->DisconnectMenuClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->connectionState() == Disconnected && !linkThread(); }, 5000));
    EXPECT_LT(closing.elapsed(), 3000);
    EXPECT_FALSE(book.running());
    EXPECT_FALSE(reconnecting());
    EXPECT_EQ(connectionText(), "DISCONNECTED");
}
