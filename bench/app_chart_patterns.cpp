// The application's Chart Patterns screen over 1,000 generated assets (see GeneratedAssets.hpp) with the
// real screen at the window's default size. Run scan is pressed; the scan itself runs in the background
// and is reported apart. What the interface thread spends is the press (load(), which hands the assets
// to the scan) plus the span from the model's publication of the finished scan to the end of the last
// paint it causes (the formation list, its footer, the status line and the new detail pane). Also prints
// the process's peak memory and the machine's load.
//   bench_app_chart_patterns [--benchmark_repetitions=3] (ORVANEL_BENCH_YEARS=25 for longer histories)
#include "BenchSupport.hpp"
#include "ChartPatterns/ChartPatternControls.hpp"
#include "ChartPatterns/ChartPatternsView.hpp"
#include "GeneratedAssets.hpp"
#include "OffscreenMain.hpp"
#include "PaintWatch.hpp"
#include "Widgets/PaintedControls.hpp"

#include "Models/AppModel.hpp"
#include "Models/ChartPatternModel.hpp"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace orvanel;

struct Figures {
    double pressSeconds = 0;   // Run scan's click, load() within it
    double scanSeconds = 0;    // press to publication, in the background
    double publishSeconds = 0; // publication to the end of the last paint
};

struct Fixture {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ChartPatternsView> view;
    bench::PaintWatch paints;
    QElapsedTimer clock;
    qint64 publishedAt = -1;

    Fixture() {
        model = std::make_unique<AppModel>(AppModelEnvironment{}, bench::generatedAssets());
        model->setScreen(Screen::chartPatterns);
        auto& technical = model->technical();
        // Connected before the view, so the publication is timed before any view hears of it.
        QObject::connect(&technical, &ChartPatternModel::changed, [this, &technical](ChartPatternModel::Property property) {
            if (property == ChartPatternModel::Property::scans && !technical.scans().empty() && publishedAt < 0)
                publishedAt = clock.nsecsElapsed();
        });
        clock.start();
        view = std::make_unique<ChartPatternsView>(*model);
        view->resize(1500, 900);
        view->show(); // the first, unforced scan
        waitForScan();
        paints.settle(clock);
    }

    void waitForScan() const {
        while (model->technical().busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }

    Figures scanAndRepaint() {
        publishedAt = -1;
        const qint64 start = clock.nsecsElapsed();
        view->controls()->runButton()->click();
        const qint64 pressed = clock.nsecsElapsed();
        waitForScan();
        const qint64 painted = paints.settle(clock);
        return {static_cast<double>(pressed - start) / 1e9, static_cast<double>(publishedAt - start) / 1e9,
                static_cast<double>(painted - publishedAt) / 1e9};
    }
};

void BM_PublishedScanToRepaintedList(benchmark::State& state) {
    Fixture fixture;
    Figures total;
    for (auto _ : state) {
        const auto figures = fixture.scanAndRepaint();
        state.SetIterationTime(figures.pressSeconds + figures.publishSeconds);
        total.pressSeconds += figures.pressSeconds;
        total.scanSeconds += figures.scanSeconds;
        total.publishSeconds += figures.publishSeconds;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["press_ms"] = 1000 * total.pressSeconds / runs;
    state.counters["publish_to_paint_ms"] = 1000 * total.publishSeconds / runs;
    state.counters["scan_s"] = total.scanSeconds / runs;
    state.counters["formations"] = static_cast<double>(fixture.model->technical().filtered().size());
    state.counters["peak_MB"] = quorla::bench::peakMegabytes();
    std::printf("load %s\n", quorla::bench::loadAverage().c_str());
}

BENCHMARK(BM_PublishedScanToRepaintedList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return orvanel::bench::offscreenBenchmarkMain(argc, argv); }
