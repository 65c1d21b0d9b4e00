// Projection chart paints at the detail pane's largest size: 900 × 490 points, 20 matches, a 10-year
// look-back. One full paint (display list and painting) and one hover repaint, each into an image. Qt
// spreads large fills over its GUI thread pool, so on a busy machine wall time exceeds CPU time; pin to one
// core (taskset -c 0) to see the paint without that hand-off.
//   bench_app_projection_chart [--benchmark_repetitions=5]
#include "Detail/ProjectionChart.hpp"
#include "OffscreenMain.hpp"

#include "Store/Dates.hpp"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace orvanel;

constexpr std::size_t kPoints = 49; // the analog search samples every path to 49 points

std::vector<double> wave(double from, double to, double phase) {
    std::vector<double> values;
    for (std::size_t i = 0; i < kPoints; ++i) {
        const double t = static_cast<double>(i) / (kPoints - 1);
        values.push_back(from + (to - from) * t + 0.04 * std::sin(phase + 9 * t));
    }
    return values;
}

struct Inputs {
    quorla::Asset asset;
    quorla::PatternResult pattern;

    Inputs() {
        std::vector<quorla::PriceBar> bars;
        const auto first = quorla::Dates::dayNumber(*quorla::Dates::parse("2015-01-02"));
        for (int i = 0; i < 3650; ++i) {
            quorla::PriceBar bar;
            bar.date = quorla::Dates::fromDayNumber(first + i);
            bar.close = 100 + 20 * std::sin(i / 200.0) + i * 0.01;
            bars.push_back(bar);
        }
        asset = quorla::Asset("BENCH", "Benchmark Holdings", quorla::AssetClass::stocks, "USD", std::move(bars),
                              "Yahoo Finance", "Split-adjusted close", false);
        pattern.queryStart = asset.bars.front().date;
        pattern.observedPath = wave(0.7, 1.0, 0.3);
        pattern.usesClosestMatches = true;
        pattern.lookbackMonths = 120;
        std::vector<double> weights;
        quorla::PatternEstimate estimate;
        for (int i = 0; i < 20; ++i) {
            const auto start = quorla::Dates::fromDayNumber(5000 + i * 500);
            pattern.matches.emplace_back(start, start.addingSeconds(3650 * 86400.0), start.addingSeconds(3832 * 86400.0),
                                         0.9, 0.1, wave(0.6 + 0.01 * i, 1.0, i), wave(1.0, 0.9 + 0.02 * i, -i),
                                         "Stocks:M" + std::to_string(i), "M" + std::to_string(i), "Match", std::nullopt,
                                         1.0, std::nullopt);
            estimate.peerPaths.push_back(pattern.matches.back().forwardPath);
            weights.push_back(20.0 - i);
        }
        estimate.path = wave(1.0, 1.08, 0);
        estimate.unshrunkPath = estimate.path;
        estimate.lowerPath = wave(1.0, 0.88, 0);
        estimate.upperPath = wave(1.0, 1.3, 0);
        pattern.estimate = estimate;
        pattern.agreement = quorla::PatternAgreement(pattern.matches, weights, 20, true, false);
    }
};

// What the chart's paint event does: build the display list and paint it.
// The chart at 900 × 490 with its inputs, and an image to paint it into.
struct ChartAtFullSize {
    Inputs inputs;
    ProjectionChart chart;
    QImage image{900, 490, QImage::Format_ARGB32_Premultiplied};

    ChartAtFullSize() {
        chart.resize(900, 490);
        chart.setData(inputs.pattern, inputs.asset);
    }
};

// A cold paint, as after any change of input, size or appearance: the display list and every layer.
void BM_FullPaint(benchmark::State& state) {
    ChartAtFullSize bench;
    auto& [inputs, chart, image] = bench;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        paintChartDrawing(painter, chart.drawing(), false);
    }
    state.counters["items"] = static_cast<double>(chart.drawing().items.size());
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

// The pointer moves across the plot: each move repaints the chart through its paint event's path, which
// keeps the layers under the read-out.
void BM_HoverRepaint(benchmark::State& state) {
    ChartAtFullSize bench;
    auto& [inputs, chart, image] = bench;
    {
        QPainter painter(&image);
        chart.paint(painter);
    }
    double x = 10;
    for (auto _ : state) {
        chart.setHover(QPointF(x, 200));
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.paint(painter);
        x = x > 800 ? 10 : x + 7;
    }
}
BENCHMARK(BM_HoverRepaint)->Unit(benchmark::kMillisecond);

// The display list alone, without painting.
void BM_DisplayList(benchmark::State& state) {
    const Inputs inputs;
    const std::set<std::string> hidden;
    const ProjectionChartInputs chartInputs{inputs.pattern, inputs.asset, quorla::Horizon::sixMonths,
                                            quorla::ChartScale::linear, hidden, true};
    for (auto _ : state)
        benchmark::DoNotOptimize(projectionChartDrawing(chartInputs, QSizeF(900, 490), false, QPointF(600, 200)));
}
BENCHMARK(BM_DisplayList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return orvanel::bench::offscreenBenchmarkMain(argc, argv); }
