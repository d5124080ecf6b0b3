// The live panel's costs: one display tick with and without painting, and poll cycles on a
// 9600-baud line.
#include "acquisition/HandOver.h"
#include "gui/ControlForm.h"
#include "bench/BenchSupport.h"
#include "common/ConnectionTypes.h"
#include "sim/Simulator.h"
#include "tests/PaintCounter.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// One tick that takes a new main and second reading and a changed mode (parse, format, bargraph,
// LEDs), then the repaint of what changed, as the event loop runs it after the tick (shown), or
// nothing to paint (hidden). The CPU column is the UI thread's work per tick.
void BM_DisplayTick(benchmark::State &state)
{
    const bool shown = state.range(0);
    QTemporaryDir dir;
    const auto link = std::make_shared<HandOver>();
    ControlFormOptions options{dir.filePath("s.xml"), false, QSize(1920, 1080)};
    options.handOver = link;
    std::unique_ptr<TControlForm> form = shown ? shownForm(dir, nullptr, link) : std::make_unique<TControlForm>(options);
    if (!form) {
        state.SkipWithError("the window did not show");
        return;
    }
    form->SetConnectionState(Connected);
    partOf<QTimer>(*form, "UpdateTimer")->stop(); // the benchmark drives the ticks
    QLabel *reading = partOf<QLabel>(*form, "CurrentReading");
    PaintCounter readingPaints;
    readingPaints.watch(reading);
    int i = 0;
    int unpainted = 0;
    for (auto _ : state) {
        link->postMainReply(QStringLiteral("%1e+00 VDC").arg(1.0 + (i % 100) * 0.01, 0, 'f', 5));
        link->postSecondReply(QStringLiteral("5.00%1e+01 HZ").arg(i % 10));
        link->postModeReply((i % 2) ? QStringLiteral("VDC,10V,AUTO") : QStringLiteral("VDC,10V,FIXED"));
        const int paintsBefore = readingPaints[reading];
        form->UpdateTimerTimer();
        // What the event loop does next: repaint what changed and flush it to the screen, now.
        QEvent updateRequest(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(form.get(), &updateRequest);
        unpainted += shown && readingPaints[reading] == paintsBefore;
        ++i;
    }
    if (unpainted)
        state.SkipWithError("a tick was not painted");
    state.counters["reading_paints_per_tick"] = double(readingPaints[reading]) / double(state.iterations());
    form->SetConnectionState(Disconnected);
}
BENCHMARK(BM_DisplayTick)->ArgName("shown")->Arg(0)->Arg(1)->Apply(threeRuns)->Unit(benchmark::kMicrosecond);

// Poll cycles (READ?, READ2?, MODE?) through the real link thread on the paced pseudo-terminal.
void BM_PollCyclesPacedSerial(benchmark::State &state)
{
    auto sim = startSim(true);
    sim->meter().setMainSource(ReadingSource::steady(1.5));
    QTemporaryDir dir;
    auto form = shownForm(dir);
    if (!form || !connectForm(*form, Serial, sim->ptyPath(), 0)) {
        state.SkipWithError("not connected");
        return;
    }
    // Bytes of one cycle both ways: READ? LF, "1.50000e+00 VDC" CR LF, READ2? LF, "RANGE" CR LF, MODE? LF, "VDC,10V,AUTO" CR LF.
    const double cycleBytes = 6 + 17 + 7 + 7 + 6 + 14;
    for (auto _ : state) {
        const auto modeTimes = [&] {
            QList<qint64> times;
            for (const TraceEntry &e : sim->trace().entries())
                if (e.line == QLatin1String("MODE?"))
                    times << e.ms;
            return times;
        };
        sim->clearTrace();
        if (!QTest::qWaitFor([&] { return modeTimes().size() >= 61; }, 20000)) {
            state.SkipWithError("too few cycles");
            return;
        }
        const QList<qint64> times = modeTimes();
        const double seconds = (times[60] - times[0]) / 1000.0;
        state.counters["cycles_per_s"] = 60 / seconds;
        state.counters["wire_limit_per_s"] = 960.0 / cycleBytes;
        state.counters["ratio"] = (60 / seconds) / (960.0 / cycleBytes);
    }
}
BENCHMARK(BM_PollCyclesPacedSerial)->Apply(threeRuns)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
