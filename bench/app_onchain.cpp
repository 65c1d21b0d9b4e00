// The Onchain Coins screen opened on a token whose loaded detail holds a long candle history, from the
// screen's creation to the end of the last paint it causes (list, status line and the detail pane with
// its price chart and volume strip, whose images are drawn on the pool: it waits for them). The figure is
// the interface thread's own time (its CPU time, so the machine's other work does not count); wall_ms is
// the same span on the wall clock. The history is an hourly random walk of the given lengths, decoded by
// the model beforehand as a detail reply would be. Also prints the machine's load.
//   bench_app_onchain [--benchmark_repetitions=3] (ORVANEL_BENCH_CANDLES=20000,150000 by default)
#include "BenchSupport.hpp"
#include "OffscreenMain.hpp"
#include "PaintWatch.hpp"

#include "Models/OnchainModel.hpp"
#include "Onchain/OnchainChartCanvas.hpp"
#include "Onchain/OnchainView.hpp"
#include "Support/Json.hpp"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace orvanel;

std::string fixture(const char* name) {
    std::ifstream file(std::string(ORVANEL_SOURCE_DIR) + "/tests/fixtures/onchain/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The fixture token's detail reply with `count` hourly candles ending at its last scan.
std::string detailReply(int count) {
    auto reply = quorla::Json::parse(fixture("detail-solana.json"));
    std::mt19937_64 random(7);
    std::normal_distribution<double> step(0, 0.01);
    const double end = 1797246000; // 2026-12-14T11:00:00Z, the scan
    double close = 0.0105;
    quorla::Json candles = quorla::Json::array();
    for (int i = 0; i < count; ++i) {
        const double open = close;
        close = open * std::exp(step(random));
        const double high = std::max(open, close) * 1.004, low = std::min(open, close) * 0.996;
        candles.push_back({end - 3600.0 * (count - i), open, high, low, close, 4000 + 2000 * std::abs(step(random)) * 100});
    }
    reply["row"]["candles"] = std::move(candles);
    return reply.dump();
}

// Ten minutes after the fixture's scan, so its tokens are current.
class ScanTimeClock : public QtTaskTimer {
public:
    using QtTaskTimer::QtTaskTimer;
    quorla::Date now() override { return *quorla::onchainDate("2026-12-14T12:00:00Z"); }
};

struct Fixture {
    OnchainModel model;

    explicit Fixture(int candles) {
        model.setReport(quorla::decodeOnchainReport(fixture("report.json")));
        const auto reply = detailReply(candles);
        const auto& row = model.report()->rows.front();
        model.loadDetail(row, [reply](const std::string&, const std::string&, quorla::CancellationToken) { return reply; });
        while (!model.pending().empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        openAndPaint(); // the process's first window pays for loading fonts and styles
    }

    struct Figures {
        double interfaceSeconds = 0; // the interface thread's own time, up to the last paint
        double pictureSeconds = 0;   // wall time
    };

    // From the screen's creation to the end of the last paint it causes.
    Figures openAndPaint() {
        bench::PaintWatch paints;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadSeconds();
        OnchainView view(model, {}, {}, std::make_shared<ScanTimeClock>(QCoreApplication::instance()));
        view.resize(1500, 900);
        view.show();
        const qint64 painted = paints.settle(clock, [&] {
            const auto charts = view.findChildren<OnchainChartCanvas*>();
            return !charts.empty() && std::all_of(charts.begin(), charts.end(), [](auto* chart) { return chart->ready(); });
        });
        return {threadSeconds() - cpuStart, static_cast<double>(painted) / 1e9};
    }

    static double threadSeconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }
};

void BM_OpenOnLongHistory(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    Fixture::Figures total;
    for (auto _ : state) {
        const auto figures = fixture.openAndPaint();
        state.SetIterationTime(figures.interfaceSeconds);
        total.interfaceSeconds += figures.interfaceSeconds;
        total.pictureSeconds += figures.pictureSeconds;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["candles"] = static_cast<double>(state.range(0));
    state.counters["interface_thread_ms"] = 1000 * total.interfaceSeconds / runs;
    state.counters["wall_ms"] = 1000 * total.pictureSeconds / runs;
    std::printf("load %s\n", quorla::bench::loadAverage().c_str());
}

void candleCounts(benchmark::internal::Benchmark* bench) {
    const char* asked = std::getenv("ORVANEL_BENCH_CANDLES");
    for (const int count : quorla::bench::numbers(asked ? asked : "20000,150000")) bench->Arg(count);
}

BENCHMARK(BM_OpenOnLongHistory)->Apply(candleCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return orvanel::bench::offscreenBenchmarkMain(argc, argv); }
