#include "FormParts.h"
#include "PaintCounter.h"
#include "SimFixture.h"
#include "acquisition/UpdateThread.h"
#include "gui/ControlForm.h"
#include "gui/PanelShape.h"
#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A meter that answers at once keeps the lamps changing four times an exchange, many times the
// frame rate; the window follows them at frame rate, whatever the exchange rate.
TEST(LampRate, LampsFollowAFastLinkAtFrameRate)
{
    Simulator::Options options;
    options.meter.latencyMs = 0;
    Simulator sim(options);
    ASSERT_TRUE(sim.start());
    QTemporaryDir dir;
    TControlForm form({dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)});
    changeLink(form, [&](ConnectionSettings &c) {
        c.ConnectionKind = Network;
        c.strTCPHost = QStringLiteral("127.0.0.1");
        c.iTCPPort = sim.tcpPort();
    });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.connectionState() == Connected; }, 5000));

    int signalsSeen = 0;
    QObject receiver;
    QObject::connect(
        form.findChild<UpdateThread *>(), &UpdateThread::lampsChanged, &receiver, [&] { ++signalsSeen; }, Qt::QueuedConnection);
    PaintCounter lampPaints;
    lampPaints.watch(shape(form, "TxLED"));
    lampPaints.watch(shape(form, "RxLED"));

    const qint64 startLines = sim.trace().received();
    QElapsedTimer clock;
    clock.start();
    // Enough exchanges to tell, or as many as a loaded machine manages in fifteen seconds.
    const bool fullSample = QTest::qWaitFor([&] { return sim.trace().received() - startLines >= 400; }, 15000);
    const double seconds = clock.elapsed() / 1000.0;
    const qint64 exchanges = sim.trace().received() - startLines;
    EXPECT_TRUE(fullSample || exchanges > 200) << exchanges << " exchanges in " << seconds << " s";

    // About 30 frames a second; every change before the frame timer took over counts as well.
    // A loaded machine's timer and a neighbour's repaint add a few paints, so the bound leaves a
    // quarter for them: following every change would paint four times an exchange.
    const double frames = seconds * 1000 / LampLatch::FrameMs;
    EXPECT_LE(signalsSeen, frames + 2) << exchanges << " exchanges in " << seconds << " s";
    EXPECT_LE(lampPaints.total(), 2.5 * frames + 4) << exchanges << " exchanges in " << seconds << " s";
    EXPECT_GT(4 * exchanges, 3 * frames) << "the link was too slow to tell";

    // Once the link falls quiet, the lamps show it dark.
    form.Disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.connectionState() == Disconnected; }, 5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shape(form, "TxLED")->fill() == 0xAA004400u && shape(form, "RxLED")->fill() == 0xAA440000u; }, 3000));
}
