// The meter's own log downloaded from the simulator, over TCP (param false) and the
// pseudo-terminal (true).
#include "FormParts.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "gui/ControlForm.h"
#include "gui/MessageBox.h"
#include "link/Commands.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "gui/LoggerForm.h"
#include "sim/MeterLog.h"
#include "sim/Simulator.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LogDownloadLive : public FormWithSimulator<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override
    {
        MessageBox::takeAsked();
        ASSERT_NO_FATAL_FAILURE(FormWithSimulator::SetUp());
        attachLogWindows();
        ASSERT_NO_FATAL_FAILURE(connectToSimulator(GetParam()));
    }

    void setMeterLog(qint64 records)
    {
        MeterSettings settings = sim->meter().settings();
        settings.logCount = records;
        sim->meter().setSettings(settings);
    }

    bool statusIs(const QString &text, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return statusText(*form) == text; }, ms);
    }

    const LogStore &log() const { return book.store(); }
    const QAbstractItemModel &model() const { return *part<QTableView>(*table, "LogGrid")->model(); }

    // Polling goes on: the panel shows readings the meter sent after its log.
    bool pollingResumed()
    {
        sim->clearTrace();
        return sim->trace().waitFor([](const QStringList &l) { return l.count("READ?") >= 3; }, QDeadlineTimer(20000));
    }
};

} // namespace

TEST_P(LogDownloadLive, TheMetersLogFillsTheTable)
{
    constexpr int Records = 5000;
    setMeterLog(Records);
    sim->clearTrace();
    action(*form, "DownloadLogMenu")->trigger();
    ASSERT_TRUE(statusIs(QStringLiteral("Downloaded %1 results from the hardware").arg(Records)));
    ASSERT_EQ(log().rowCount(), Records);
    // Record i holds 1 + (i mod 1000) * 0.0001 V, as the meter wrote it.
    for (const int i : {1, 2, 999, 1000, 1001, Records}) {
        SCOPED_TRACE(i);
        const qsizetype r = i - 1;
        EXPECT_EQ(log().cellText(r, LogStore::IndexColumn), QString::number(i));
        EXPECT_EQ(log().cellText(r, LogStore::TimeStampColumn), "--");
        EXPECT_EQ(log().cellText(r, LogStore::Data1Column), QString::asprintf("%.5e", 1.0 + double(i % 1000) * 1e-4));
        EXPECT_EQ(log().cellText(r, LogStore::Data2Column), "VDC");
    }
    EXPECT_EQ(model().headerData(2, Qt::Horizontal).toString(), "Values");
    EXPECT_EQ(model().headerData(3, Qt::Horizontal).toString(), "Units");
    EXPECT_TRUE(action(*form, "ExportAllMenu")->isEnabled());
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());

    // The count was asked before the records, and the readings go on afterwards.
    const QStringList lines = sim->trace().lines();
    const qsizetype count = lines.indexOf("LOGCOUNT?");
    ASSERT_GE(count, 0);
    EXPECT_EQ(lines.indexOf("LOG?"), count + 1);
    EXPECT_TRUE(
        sim->trace().waitFor([](const QStringList &l) { return l.lastIndexOf("READ?") > l.indexOf("LOG?"); }, QDeadlineTimer(5000)));
}

TEST_P(LogDownloadLive, AnEmptyMeterLogLeavesTheLogEmpty)
{
    setMeterLog(0);
    LogStore held;
    held.setUnitHeaders("V", "");
    held.appendRow({LogCell::number(1), LogCell::number(0), LogCell::number(1.5), LogCell::dashes()});
    holdLog(book, std::move(held), true);
    sim->clearTrace();
    action(*form, "DownloadLogMenu")->trigger();
    ASSERT_TRUE(statusIs("Log file is empty"));
    EXPECT_EQ(log().rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return action(*form, "DownloadLogMenu")->isEnabled(); }, 5000));
    EXPECT_FALSE(sim->trace().lines().contains("LOG?"));
}

// A download cancelled while the records come: the status line says so, the log stays empty, the
// rest of the reply is dropped and polling resumes.
TEST_P(LogDownloadLive, ACancelledDownloadSaysSoAndPollingResumes)
{
    setMeterLog(2'000'000); // about 52 MB: it takes a while to arrive
    action(*form, "DownloadLogMenu")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusText(*form).endsWith(" records") && book.downloadedRecords() > 0; }, 20000))
        << statusText(*form).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return part<QPushButton>(*form, "ProgCancelButton")->isVisibleTo(form.get()); }, 5000));
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(statusText(*form), "Download cancelled");
    EXPECT_FALSE(book.busy());
    EXPECT_EQ(log().rowCount(), 0);
    EXPECT_FALSE(part<QPushButton>(*form, "ProgCancelButton")->isVisibleTo(form.get()));
    ASSERT_TRUE(pollingResumed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsReadingIn(*form, "Vdc"); }, 5000));
    EXPECT_EQ(statusText(*form), "Download cancelled");
    EXPECT_TRUE(action(*form, "DownloadLogMenu")->isEnabled());
    EXPECT_EQ(log().rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, LogDownloadLive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Serial" : "Network"; });

// The serial link cuts a reply at 64 MiB: a larger meter log is reported as cut, with the records
// that came of the records the meter holds, and the rest of it is drained before polling resumes.
using LogDownloadCut = FormWithSimulator<>;

TEST_F(LogDownloadCut, AReplyCutAtItsLimitIsReportedAndTheLineDrained)
{
    constexpr qint64 Records = 3'200'000; // about 76 MB of reply
    MeterSettings settings = sim->meter().settings();
    settings.logCount = Records;
    sim->meter().setSettings(settings);
    ASSERT_NO_FATAL_FAILURE(connectToSimulator(true));
    action(*form, "DownloadLogMenu")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusText(*form).startsWith("Download stopped"); }, 120000))
        << statusText(*form).toStdString();
    // The records whose comma lies within the limit; the one cut in two is not kept.
    const qsizetype kept = meterLogReply(Records).first(Commands::LogReplyLimit).count(',');
    EXPECT_EQ(statusText(*form),
              QStringLiteral("Download stopped at the 64 MiB reply limit - downloaded %1 of %2 records").arg(kept).arg(Records));
    ASSERT_EQ(book.store().rowCount(), kept);
    EXPECT_EQ(book.store().cellText(kept - 1, LogStore::IndexColumn), QString::number(kept));
    sim->clearTrace();
    ASSERT_TRUE(sim->trace().waitFor([](const QStringList &l) { return l.count("READ?") >= 3; }, QDeadlineTimer(20000)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsReadingIn(*form, "Vdc"); }, 5000));
}
