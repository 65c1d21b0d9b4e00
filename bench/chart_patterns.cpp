// Chart-pattern scanner figures on real daily series: `scan` over 1,000 assets (in all, and per asset and
// timeframe) and the walk-forward `replay` per asset and timeframe.
//
// The 1,000 assets are the 36 real histories of the market fixtures, each cut at 28 different end days, so
// every asset has a different recent window (and the long histories keep thousands of bars).

#include "ChartPatterns/ChartPatternScanner.hpp"
#include "ChartPatterns/TechnicalPatternReplay.hpp"
#include "Store/Dates.hpp"
#include "Store/StablecoinPolicy.hpp"

// The evidence tool's reader, so that the tool and the benchmark read the fixtures one way.
#include "../tools/chart-pattern-evidence/EvidenceInput.cpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace quorla;

namespace {

const std::vector<Asset>& realHistories() {
    static const std::vector<Asset> histories =
        readMarketSeries(std::filesystem::path(ORVANEL_SOURCE_DIR) / "tools/chart-pattern-evidence/series.csv",
                         ORVANEL_MARKET_DATA_DIR);
    return histories;
}

const std::vector<Asset>& thousandAssets() {
    static const std::vector<Asset> assets = [] {
        const auto& histories = realHistories();
        std::vector<Asset> result;
        for (std::size_t k = 0; result.size() < 1000; ++k) {
            Asset asset = histories[k % histories.size()];
            const std::size_t cut = 37 * (k / histories.size());
            asset.bars.resize(asset.bars.size() > cut + 500 ? asset.bars.size() - cut : asset.bars.size());
            asset.symbol += "-" + std::to_string(k / histories.size());
            result.push_back(std::move(asset));
        }
        return result;
    }();
    return assets;
}

// Argument 0: the assets are handed over shared, as a caller that keeps them shared would; 1: as plain values,
// which the scans then copy once each.
void BM_Scan1000Assets(benchmark::State& state) {
    const auto& assets = thousandAssets();
    std::vector<std::shared_ptr<const Asset>> shared;
    for (const auto& asset : assets) shared.push_back(std::make_shared<const Asset>(asset));
    const bool copied = state.range(0) == 1;
    const Date asOf = *Dates::parse("2100-01-01");
    std::size_t scans = 0;
    std::size_t patterns = 0;
    double milliseconds = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const auto result = copied ? ChartPatternScanner::scan(assets, asOf) : ChartPatternScanner::scan(shared, asOf);
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        scans = result.size();
        patterns = 0;
        for (const auto& scan : result) patterns += scan.patterns.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetLabel(copied ? "assets copied into the scans" : "shared assets");
    state.counters["scans"] = static_cast<double>(scans);
    state.counters["patterns"] = static_cast<double>(patterns);
    const double perRun = milliseconds / static_cast<double>(state.iterations());
    state.counters["ms_per_scan"] = perRun;
    state.counters["ms_per_asset_timeframe"] = perRun / static_cast<double>(std::max<std::size_t>(scans, 1));
}
BENCHMARK(BM_Scan1000Assets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Replays every real history on one timeframe over its whole span; the counter is the mean per asset.
void BM_ReplayPerAsset(benchmark::State& state) {
    const auto timeframe = kAllTechnicalTimeframes[static_cast<std::size_t>(state.range(0))];
    const auto& histories = realHistories();
    const Date start = *Dates::parse("1900-01-01");
    const Date end = *Dates::parse("2100-01-01");
    std::size_t outcomes = 0;
    std::size_t bars = 0;
    double milliseconds = 0;
    for (auto _ : state) {
        outcomes = 0;
        bars = 0;
        const auto began = std::chrono::steady_clock::now();
        for (const auto& asset : histories)
            outcomes += TechnicalPatternReplay::run(asset, timeframe, start, end, 0).size();
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        for (const auto& asset : histories) bars += ChartPatternScanner::bars(asset.bars, timeframe, end).size();
    }
    state.SetLabel(std::string(rawValue(timeframe)));
    state.counters["assets"] = static_cast<double>(histories.size());
    state.counters["mean_bars"] = static_cast<double>(bars) / static_cast<double>(histories.size());
    state.counters["outcomes"] = static_cast<double>(outcomes);
    state.counters["ms_per_asset"] =
        milliseconds / static_cast<double>(state.iterations()) / static_cast<double>(histories.size());
    state.counters["us_per_step"] = 1000 * milliseconds / static_cast<double>(state.iterations()) /
                                    static_cast<double>(std::max<std::size_t>(bars, 1));
}
BENCHMARK(BM_ReplayPerAsset)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    StablecoinPolicy::loadOrExit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
