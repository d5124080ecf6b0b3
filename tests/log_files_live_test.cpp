// The meter's own log downloaded from the simulator, over TCP (param false) and the
// pseudo-terminal (true).
#include "QtPrinters.h"
#include "SimFixture.h"
#include "gui/ControlForm.h"
#include "gui/MessageBox.h"
#include "logging/LogTableModel.h"
#include "gui/LoggerForm.h"
#include "sim/Simulator.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LogDownloadLive : public ::testing::TestWithParam<bool> {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TControlForm> form;
    std::unique_ptr<TLoggerForm> table;

    void SetUp() override
    {
        MessageBox::takeAsked();
        sim = startSimulator(dir);
        ASSERT_TRUE(sim);
        form = makeControlForm(dir);
        table = std::make_unique<TLoggerForm>(form->loggerPlace());
        form->attachWindows(nullptr, table.get(), nullptr, nullptr);
        useSimulatorLink(*form, *sim, GetParam());
        form->Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ConnectionState == Connected; }, 5000));
    }

    void TearDown() override
    {
        form.reset();
        table.reset();
    }

    void setMeterLog(qint64 records)
    {
        MeterSettings settings = sim->meter().settings();
        settings.logCount = records;
        sim->meter().setSettings(settings);
    }

    bool statusIs(const QString &text, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return form->Status->text() == text; }, ms);
    }

    const LogStore &log() const { return form->Logging.Log; }
};

} // namespace

TEST_P(LogDownloadLive, TheMetersLogFillsTheTable)
{
    constexpr int Records = 5000;
    setMeterLog(Records);
    sim->clearTrace();
    form->DownloadLogMenu->trigger();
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
    EXPECT_EQ(form->LogModel->headerData(2, Qt::Horizontal).toString(), "Values");
    EXPECT_EQ(form->LogModel->headerData(3, Qt::Horizontal).toString(), "Units");
    EXPECT_TRUE(form->ExportAllMenu->isEnabled());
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
    form->Logging.Log.setUnitHeaders("V", "");
    form->Logging.Log.appendRow({LogCell::number(1), LogCell::number(0), LogCell::number(1.5), LogCell::dashes()});
    form->Logging.Log.LogSaved = true;
    sim->clearTrace();
    form->DownloadLogMenu->trigger();
    ASSERT_TRUE(statusIs("Log file is empty"));
    EXPECT_EQ(log().rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DownloadLogMenu->isEnabled(); }, 5000));
    EXPECT_FALSE(sim->trace().lines().contains("LOG?"));
}

INSTANTIATE_TEST_SUITE_P(Links, LogDownloadLive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Serial" : "Network"; });
