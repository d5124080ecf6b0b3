// The log graph's redraw: a full replot of the shown window with millions of points per series,
// the whole log in view and zoomed into a tenth of it, beside QCustomPlot's own adaptive sampling
// on the same points and an empty graph as the baseline; and one batch of a running log
// (25 rows: a second at 25 readings a second) taken from the log store and drawn.
// Run it on a real (virtual) screen: xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb k472_graph_bench
#include "bench/BenchSupport.h"
#include "gui/GraphForm.h"
#include "gui/GraphPlot.h"
#include "gui/LogSeries.h"
#include "logging/LogStore.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

// A logged run: time stamps 0.01 s apart, a noisy sine for the main reading, a slow drift for the 2nd.
QVector<QCPGraphData> slice(qsizetype from, qsizetype to, bool main)
{
    QVector<QCPGraphData> points;
    points.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const double t = i * 0.01;
        const double noise = double((i * 7919) % 1000) / 1000.0 - 0.5;
        points.append(QCPGraphData(t, main ? std::sin(t * 0.05) + 0.05 * noise : 50 + 0.001 * t + 0.01 * noise));
    }
    return points;
}

// The graph window, shown, holding `count` points per series.
std::unique_ptr<TGraphForm> shownGraph(qsizetype count)
{
    auto form = std::make_unique<TGraphForm>(WindowPlace{});
    for (qsizetype from = 0; from < count; from += 1 << 20) {
        const qsizetype to = std::min(count, from + (1 << 20));
        form->Series1->appendPoints(slice(from, to, true));
        form->Series2->appendPoints(slice(from, to, false));
    }
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    form->GraphUndoZoom();
    form->Graph->replot(QCustomPlot::rpImmediateRefresh);
    return form;
}

// QCustomPlot's own line graph with the same points, in place of the log series.
void useQCustomPlotGraphs(TGraphForm &form, qsizetype count)
{
    QCustomPlot *plot = form.Graph;
    for (LogSeries *s : {form.Series1, form.Series2}) {
        auto *graph = new QCPGraph(s->keyAxis(), s->valueAxis());
        graph->setPen(s->pen());
        graph->setAdaptiveSampling(true);
        for (qsizetype from = 0; from < count; from += 1 << 20)
            graph->data()->add(slice(from, std::min(count, from + (1 << 20)), s == form.Series1), true);
        s->setVisible(false);
    }
    plot->replot(QCustomPlot::rpImmediateRefresh);
}

void replotLoop(benchmark::State &state, TGraphForm &form)
{
    for (auto _ : state)
        form.Graph->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points_per_series"] = double(state.range(0));
    reportLoad(state);
}

void BM_GraphReplotWholeLog(benchmark::State &state)
{
    auto form = shownGraph(state.range(0));
    if (!form)
        return state.SkipWithError("window not shown");
    replotLoop(state, *form);
}

void BM_GraphReplotTenthOfLog(benchmark::State &state)
{
    auto form = shownGraph(state.range(0));
    if (!form)
        return state.SkipWithError("window not shown");
    const double end = (state.range(0) - 1) * 0.01;
    form->Graph->xAxis->setRange(end * 0.45, end * 0.55);
    replotLoop(state, *form);
}

void BM_QCustomPlotGraphReplotWholeLog(benchmark::State &state)
{
    auto form = shownGraph(0);
    if (!form)
        return state.SkipWithError("window not shown");
    useQCustomPlotGraphs(*form, state.range(0));
    form->Graph->xAxis->setRange(0, (state.range(0) - 1) * 0.01);
    form->Graph->yAxis->setRange(-1.1, 1.1);
    form->Graph->yAxis2->setRange(49.9, 50.1 + (state.range(0) - 1) * 0.00001);
    replotLoop(state, *form);
}

void BM_GraphReplotEmpty(benchmark::State &state)
{
    auto form = shownGraph(0);
    if (!form)
        return state.SkipWithError("window not shown");
    replotLoop(state, *form);
}

// A running log of `count` rows in the store and on the shown graph, which follows the data;
// each iteration appends one batch to the store, feeds it to the graph and lets the redraw run.
void BM_GraphAppendBatchWhileFollowing(benchmark::State &state)
{
    LogStore store;
    qsizetype row = 0;
    const auto append = [&](qsizetype rows) {
        for (const qsizetype end = row + rows; row < end; ++row) {
            const double t = row * 0.01;
            store.appendRow({LogCell::number(double(row + 1)), LogCell::number(t), LogCell::number(std::sin(t * 0.05)),
                             LogCell::number(50 + 0.001 * t)});
        }
    };
    append(state.range(0));
    auto form = shownGraph(0);
    if (!form)
        return state.SkipWithError("window not shown");
    form->rebuildFromStore(store);
    int replots = 0;
    QObject::connect(form->Graph, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    for (auto _ : state) {
        append(25);
        form->appendFromStore(store);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    state.counters["points_per_series"] = double(state.range(0));
    state.counters["replots_per_batch"] = double(replots) / double(state.iterations());
    reportLoad(state);
}

// Three runs each, in milliseconds.
void threeRunsInMs(benchmark::internal::Benchmark *b)
{
    threeRuns(b->Unit(benchmark::kMillisecond));
}

} // namespace

BENCHMARK(BM_GraphReplotEmpty)->Arg(0)->Apply(threeRunsInMs);
BENCHMARK(BM_GraphReplotWholeLog)->Arg(benchSize(1'000'000, 10'000))->Arg(benchSize(10'000'000, 100'000))->Apply(threeRunsInMs);
BENCHMARK(BM_QCustomPlotGraphReplotWholeLog)->Arg(benchSize(1'000'000, 10'000))->Arg(benchSize(10'000'000, 100'000))->Apply(threeRunsInMs);
BENCHMARK(BM_GraphReplotTenthOfLog)->Arg(benchSize(10'000'000, 100'000))->Apply(threeRunsInMs);
BENCHMARK(BM_GraphAppendBatchWhileFollowing)->Arg(benchSize(10'000'000, 100'000))->Apply(threeRunsInMs);
