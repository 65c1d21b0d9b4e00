// From a finished screen of 1,000 assets to the filtered, ranked list on the interface thread: the run's
// results are handed back, published, ranked (with the relative-strength rank history) and the screener
// (header, cards, list) has painted them. The clock starts when the screen returns its results on the worker
// and stops when the last paint caused by the publication ends, after the interface thread has finished the
// busy-state redraw of the run's start. A second figure is one filter change (a category chip) on the same
// list, up to its repaint.
//   bench_app_screener [--benchmark_repetitions=5]
#include "OffscreenMain.hpp"
#include "PaintWatch.hpp"
#include "Screener/ScreenHeader.hpp"
#include "Screener/ScreenerView.hpp"

#include "Models/AppModel.hpp"
#include "Store/Dates.hpp"

#include <QElapsedTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

namespace {

using namespace orvanel;

constexpr int kAssets = 1000;
QElapsedTimer& clock() {
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}

quorla::Asset makeAsset(int index) {
    static constexpr quorla::AssetClass classes[] = {quorla::AssetClass::stocks, quorla::AssetClass::indexes,
                                                    quorla::AssetClass::crypto, quorla::AssetClass::commodities};
    std::vector<quorla::PriceBar> bars;
    const auto first = quorla::Dates::dayNumber(*quorla::Dates::parse("2023-01-02"));
    for (int day = 0; day < 400; ++day) {
        quorla::PriceBar bar;
        bar.date = quorla::Dates::fromDayNumber(first + day);
        bar.close = 100 + 10 * std::sin(day / (20.0 + index % 37)) + day * 0.01 * (index % 7 - 3);
        bars.push_back(bar);
    }
    const std::string symbol = "A" + std::to_string(index);
    return quorla::Asset(symbol, symbol + " Holdings", classes[index % 4], "USD", std::move(bars), "Yahoo Finance",
                         "close", false);
}

quorla::ScreenResult makeResult(const quorla::Asset& asset, int index) {
    quorla::PatternResult pattern;
    quorla::PatternEstimate estimate;
    estimate.path = {1, 1 + std::sin(index * 0.7) * 0.1};
    estimate.unshrunkPath = estimate.path;
    pattern.estimate = estimate;
    quorla::VolatilityResult volatility;
    volatility.percentile = (index * 37) % 100;
    std::map<quorla::StrengthPeriod, double> strength;
    for (const auto period : quorla::kAllStrengthPeriods)
        strength[period] = std::cos(index * 0.3 + static_cast<double>(period)) * 0.2;
    return quorla::ScreenResult(asset, std::move(pattern), volatility, std::move(strength));
}

struct Fixture {
    std::vector<quorla::Asset> assets;
    std::vector<quorla::ScreenResult> results;
    // The screen holds its results back until the interface thread is idle, then notes when it hands them back.
    std::atomic<bool> release{true};
    std::atomic<qint64> finishedAt{0};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    bench::PaintWatch paints;

    explicit Fixture(Screen screen) {
        for (int i = 0; i < kAssets; ++i) {
            assets.push_back(makeAsset(i));
            results.push_back(makeResult(assets.back(), i));
        }
        AppModelEnvironment environment;
        environment.screen = [this](std::vector<quorla::Asset>, quorla::Horizon, quorla::Horizon, quorla::MatchScope,
                                    std::stop_token) {
            release.wait(false);
            auto screened = results;
            finishedAt = clock().nsecsElapsed();
            return screened;
        };
        model = std::make_unique<AppModel>(environment, assets);
        model->setScreen(screen);
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(new ScreenHeader(*model, [] {}, window.get()));
        column->addWidget(new ScreenerView(*model, {}, window.get()), 1);
        window->resize(1300, 800);
        window->show();
        model->recompute();
        paints.settle(clock());
    }

    // One run with a finished screen: nanoseconds from the screen's hand-back to the end of the last paint.
    qint64 publishAndRedraw() {
        release = false;
        model->recompute();
        paints.settle(clock()); // the busy state of the run's start
        release = true;
        release.notify_all();
        while (model->busy()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        return paints.settle(clock()) - finishedAt;
    }
};

void BM_PublishAndRedraw(benchmark::State& state) {
    Fixture fixture(static_cast<Screen>(state.range(0)));
    for (auto _ : state) state.SetIterationTime(fixture.publishAndRedraw() / 1e9);
}

void BM_CategoryChange(benchmark::State& state) {
    Fixture fixture(static_cast<Screen>(state.range(0)));
    bool crypto = false;
    for (auto _ : state) {
        crypto = !crypto;
        const qint64 start = clock().nsecsElapsed();
        fixture.model->setCategory(crypto ? std::optional(quorla::AssetClass::crypto) : std::nullopt);
        state.SetIterationTime((fixture.paints.settle(clock()) - start) / 1e9);
    }
}

void screens(benchmark::internal::Benchmark* bench) {
    bench->ArgName("screen");
    for (const auto screen : {Screen::pattern, Screen::volatility, Screen::strength})
        bench->Arg(static_cast<int>(screen));
    bench->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PublishAndRedraw)->Apply(screens);
BENCHMARK(BM_CategoryChange)->Apply(screens);

} // namespace

int main(int argc, char** argv) { return orvanel::bench::offscreenBenchmarkMain(argc, argv); }
