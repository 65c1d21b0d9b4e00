// The application's Pattern Match over 1,000 generated assets (block resampling of the real Dow Jones 30
// daily returns, tests/fixtures/market, 10 years of weekday bars by default) with the real screen: the
// clock starts when Run Screen is pressed and stops when the last paint caused by the publication of
// the run's results ends (the screen header and the screener list). Also prints the process's peak
// memory and the machine's load.
//   bench_app_pattern_match [--benchmark_repetitions=3] (ORVANEL_BENCH_YEARS=25 for longer histories)
#include "BenchSupport.hpp"
#include "GeneratedAssets.hpp"
#include "OffscreenMain.hpp"
#include "PaintWatch.hpp"
#include "Screener/ScreenHeader.hpp"
#include "Screener/ScreenerView.hpp"

#include "Models/AppModel.hpp"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace orvanel;

struct Fixture {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    QAbstractButton* runScreen = nullptr;
    bench::PaintWatch paints;
    QElapsedTimer clock;

    Fixture() {
        model = std::make_unique<AppModel>(AppModelEnvironment{}, bench::generatedAssets());
        model->setScreen(Screen::pattern);
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        auto* header = new ScreenHeader(*model, [] {}, window.get());
        column->addWidget(header);
        column->addWidget(new ScreenerView(*model, {}, window.get()), 1);
        window->resize(1300, 800);
        window->show();
        for (auto* button : header->findChildren<QAbstractButton*>())
            if (button->text() == "Run screen") runScreen = button;
        clock.start();
        paints.settle(clock);
    }

    // Run Screen pressed, up to the end of the last paint of the published list.
    double runAndRepaint() {
        const qint64 start = clock.nsecsElapsed();
        if (runScreen)
            runScreen->click();
        else
            model->recompute();
        while (model->busy()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return static_cast<double>(paints.settle(clock) - start) / 1e9;
    }
};

void BM_RunScreenToRepaintedList(benchmark::State& state) {
    Fixture fixture;
    if (!fixture.runScreen) state.SkipWithError("no Run screen button");
    for (auto _ : state) state.SetIterationTime(fixture.runAndRepaint());
    state.counters["results"] = static_cast<double>(fixture.model->results().size());
    state.counters["peak_MB"] = quorla::bench::peakMegabytes();
    std::printf("load %s\n", quorla::bench::loadAverage().c_str());
}

BENCHMARK(BM_RunScreenToRepaintedList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return orvanel::bench::offscreenBenchmarkMain(argc, argv); }
