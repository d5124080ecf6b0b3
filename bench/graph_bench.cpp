// The log graph's redraw: a full replot of the shown window with millions of points per series,
// the whole log in view and zoomed into a tenth of it, beside QCustomPlot's own adaptive sampling
// on the same points and an empty graph as the baseline; and one batch of a running log
// (25 rows: a second at 25 readings a second) taken from the log store and drawn.
// Run it on a real (virtual) screen: xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb k472_graph_bench
#include "gui/GraphForm.h"
#include "gui/GraphPlot.h"
#include "gui/LogSeries.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

// A logged run: time stamps 0.01 s apart, a noisy sine for the main reading, a slow drift for the 2nd.
double readingAt(qsizetype i, bool main)
{
    const double t = i * 0.01;
    const double noise = double((i * 7919) % 1000) / 1000.0 - 0.5;
    return main ? std::sin(t * 0.05) + 0.05 * noise : 50 + 0.001 * t + 0.01 * noise;
}

std::vector<LogPoint> logPoints(qsizetype count, bool main)
{
    std::vector<LogPoint> points(std::size_t(count), LogPoint{});
    for (qsizetype i = 0; i < count; ++i)
        points[std::size_t(i)] = {i * 0.01, readingAt(i, main)};
    return points;
}

GraphPlot *plotOf(const TGraphForm &form)
{
    return form.findChild<GraphPlot *>(QStringLiteral("Graph"));
}

LogSeries *seriesOf(const TGraphForm &form, const char *name)
{
    return form.findChild<LogSeries *>(QLatin1String(name));
}

// The graph window, shown, drawing `count` points per series.
struct ShownGraph {
    PointSeries main, second;
    TGraphForm form{WindowPlace{}};
};

std::unique_ptr<ShownGraph> shownGraph(qsizetype count)
{
    auto graph = std::make_unique<ShownGraph>();
    graph->main = PointSeries(logPoints(count, true));
    graph->second = PointSeries(logPoints(count, false));
    seriesOf(graph->form, "Series1")->setPoints(&graph->main);
    seriesOf(graph->form, "Series2")->setPoints(&graph->second);
    graph->form.show();
    if (!QTest::qWaitForWindowExposed(&graph->form))
        return nullptr;
    graph->form.GraphUndoZoom();
    plotOf(graph->form)->replot(QCustomPlot::rpImmediateRefresh);
    return graph;
}

// QCustomPlot's own line graph with the same points, in place of the log series.
void useQCustomPlotGraphs(TGraphForm &form, qsizetype count)
{
    QCustomPlot *plot = plotOf(form);
    for (LogSeries *s : {seriesOf(form, "Series1"), seriesOf(form, "Series2")}) {
        auto *graph = new QCPGraph(s->keyAxis(), s->valueAxis());
        graph->setPen(s->pen());
        graph->setAdaptiveSampling(true);
        const bool main = s == seriesOf(form, "Series1");
        for (qsizetype from = 0; from < count; from += 1 << 20) {
            QVector<QCPGraphData> slice;
            for (qsizetype i = from; i < std::min(count, from + (1 << 20)); ++i)
                slice.append(QCPGraphData(i * 0.01, readingAt(i, main)));
            graph->data()->add(slice, true);
        }
        s->setVisible(false);
    }
    plot->replot(QCustomPlot::rpImmediateRefresh);
}

void replotLoop(benchmark::State &state, TGraphForm &form)
{
    for (auto _ : state)
        plotOf(form)->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points_per_series"] = double(state.range(0));
}

void BM_GraphReplotWholeLog(benchmark::State &state)
{
    auto graph = shownGraph(state.range(0));
    if (!graph)
        return state.SkipWithError("window not shown");
    replotLoop(state, graph->form);
}

void BM_GraphReplotTenthOfLog(benchmark::State &state)
{
    auto graph = shownGraph(state.range(0));
    if (!graph)
        return state.SkipWithError("window not shown");
    const double end = (state.range(0) - 1) * 0.01;
    plotOf(graph->form)->xAxis->setRange(end * 0.45, end * 0.55);
    replotLoop(state, graph->form);
}

void BM_QCustomPlotGraphReplotWholeLog(benchmark::State &state)
{
    auto graph = shownGraph(0);
    if (!graph)
        return state.SkipWithError("window not shown");
    useQCustomPlotGraphs(graph->form, state.range(0));
    GraphPlot *plot = plotOf(graph->form);
    plot->xAxis->setRange(0, (state.range(0) - 1) * 0.01);
    plot->yAxis->setRange(-1.1, 1.1);
    plot->yAxis2->setRange(49.9, 50.1 + (state.range(0) - 1) * 0.00001);
    replotLoop(state, graph->form);
}

void BM_GraphReplotEmpty(benchmark::State &state)
{
    auto graph = shownGraph(0);
    if (!graph)
        return state.SkipWithError("window not shown");
    replotLoop(state, graph->form);
}

// A running log of `count` rows in the log book and on the shown graph, which follows the data;
// each iteration appends one batch to the log, brings it to the views and lets the redraw run.
void BM_GraphAppendBatchWhileFollowing(benchmark::State &state)
{
    LogBook book;
    LogTableModel model(book.store());
    LogViewUpdater updater(book, model);
    qsizetype row = 0;
    const auto append = [&](qsizetype rows) {
        for (const qsizetype end = row + rows; row < end; ++row) {
            const double t = row * 0.01;
            book.append({LogCell::number(double(row + 1)), LogCell::number(t), LogCell::number(std::sin(t * 0.05)),
                         LogCell::number(50 + 0.001 * t)});
        }
    };
    append(state.range(0));
    TGraphForm form{WindowPlace{}};
    form.follow(book, updater);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return state.SkipWithError("window not shown");
    updater.updateNow();
    int replots = 0;
    QObject::connect(plotOf(form), &QCustomPlot::afterReplot, [&replots] { ++replots; });
    for (auto _ : state) {
        append(25);
        updater.updateNow();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    state.counters["points_per_series"] = double(state.range(0));
    state.counters["replots_per_batch"] = double(replots) / double(state.iterations());
}

// Three runs each, reported as min, median and max.
void threeRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

} // namespace

BENCHMARK(BM_GraphReplotEmpty)->Arg(0)->Apply(threeRuns);
BENCHMARK(BM_GraphReplotWholeLog)->Arg(1'000'000)->Arg(10'000'000)->Apply(threeRuns);
BENCHMARK(BM_QCustomPlotGraphReplotWholeLog)->Arg(1'000'000)->Arg(10'000'000)->Apply(threeRuns);
BENCHMARK(BM_GraphReplotTenthOfLog)->Arg(10'000'000)->Apply(threeRuns);
BENCHMARK(BM_GraphAppendBatchWhileFollowing)->Arg(10'000'000)->Apply(threeRuns);
