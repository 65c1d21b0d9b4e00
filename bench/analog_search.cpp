// Figures of the five-closest analog search: for pools of 100, 500 and 1,000 assets with 10 and 25
// years of daily bars, look-backs 1Y and 10Y and a 3M forecast, it builds a bank and runs `match`
// for every asset of the pool; then the strict search with the loosest strict policy (`strictMatch`) for
// every asset on the library of the requested look-back. Each case runs in a child process so that its
// peak memory is its own.
//
// Pools are generated deterministically by block resampling of the real Dow Jones 30 daily log
// returns (tests/fixtures/market), each asset with its own volatility scale, on weekday dates.
//
//   bench_analog_search [--workers N] [--assets 100,500,1000] [--years 10,25]
#include "../tests/Forecasting/ResampledUniverse.hpp"
#include "BenchSupport.hpp"
#include "Forecasting/ClosestPatternBank.hpp"
#include "Store/Dates.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorla;
using namespace quorla::bench;

std::vector<std::shared_ptr<const Asset>> pool(const std::vector<std::vector<double>>& returns, std::size_t count,
                                               int years) {
    std::vector<std::shared_ptr<const Asset>> assets;
    for (std::size_t i = 0; i < count; ++i)
        assets.push_back(std::make_shared<const Asset>(test::resampledAsset(returns, i, years)));
    return assets;
}

void runCase(const std::vector<std::vector<double>>& returns, std::size_t count, int years, Horizon lookback,
             unsigned workers) {
    const auto assets = pool(returns, count, years);

    const auto buildStart = Clock::now();
    const ClosestPatternBank bank(assets, lookback, Horizon::threeMonths);
    const double buildSeconds = secondsSince(buildStart);
    std::size_t windows = 0;
    for (const auto& [horizon, library] : bank.banks())
        for (const auto& history : library.histories()) windows += history.candidates.size();

    std::atomic<std::size_t> next{0}, estimates{0}, matches{0};
    const auto passStart = Clock::now();
    {
        std::vector<std::jthread> threads;
        for (unsigned w = 0; w < workers; ++w)
            threads.emplace_back([&] {
                for (std::size_t i = next++; i < assets.size(); i = next++) {
                    const auto result = bank.match(*assets[i], MatchScope::allAssets);
                    estimates += result.estimate.has_value();
                    matches += result.matches.size();
                }
            });
    }
    const double passSeconds = secondsSince(passStart);

    // The strict search runs on the library of the requested look-back (NaN when no asset allows it).
    const auto library = bank.banks().find(lookback);
    const StrictPatternPolicy loosest(0, false, false, 0.25);
    std::atomic<std::size_t> strictNext{0}, strictMatches{0};
    const auto strictStart = Clock::now();
    if (library != bank.banks().end()) {
        std::vector<std::jthread> threads;
        for (unsigned w = 0; w < workers; ++w)
            threads.emplace_back([&] {
                for (std::size_t i = strictNext++; i < assets.size(); i = strictNext++)
                    strictMatches += library->second.strictMatch(*assets[i], MatchScope::allAssets, loosest).matches.size();
            });
    }
    const double strictSeconds = library != bank.banks().end() ? secondsSince(strictStart) : std::nan("");

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%6zu %5d %4s %6zu %9zu %10.0f %8.0f %11.0f %8.2f %8.2f %9.1f %8.2f %11.0f %8.2f\n", count, years,
                label(lookback).c_str(), assets.front()->bars.size(), windows, buildSeconds * 1000,
                static_cast<double>(usage.ru_maxrss) / 1024, passSeconds * 1e6 / static_cast<double>(count), passSeconds,
                buildSeconds + passSeconds, 100.0 * static_cast<double>(estimates) / static_cast<double>(count),
                static_cast<double>(matches) / static_cast<double>(count),
                strictSeconds * 1e6 / static_cast<double>(count),
                static_cast<double>(strictMatches) / static_cast<double>(count));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    unsigned workers = 1;
    std::vector<int> counts = {100, 500, 1000}, yearSet = {10, 25};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--workers")) workers = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--assets")) counts = numbers(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--years")) yearSet = numbers(argv[i + 1]);
    }
    const auto returns =
        test::dowJonesLogReturns(std::string(ORVANEL_MARKET_DATA_DIR) + "/DowJones30-stocks_1990-2001_close_long.csv");
    std::printf("five-closest bank and match of every asset, forecast 3M, %u worker(s), %u cores\n", workers,
                std::thread::hardware_concurrency());
    std::printf("µs/target, strict µs = wall time of each pass / assets; peak MB includes the pool's own bars\n");
    std::printf("%6s %5s %4s %6s %9s %10s %8s %11s %8s %8s %9s %8s %11s %8s\n", "assets", "years", "back", "bars", "windows",
                "build ms", "peak MB", "µs/target", "pass s", "total s", "estimate%", "analogs", "strict µs", "strict n");
    for (const int years : yearSet)
        for (const int count : counts)
            for (const Horizon lookback : {Horizon::twelveMonths, Horizon::tenYears}) {
                if (!inChild([&] { runCase(returns, static_cast<std::size_t>(count), years, lookback, workers); })) {
                    std::fprintf(stderr, "case %d assets, %d years, %s failed\n", count, years, label(lookback).c_str());
                    return 1;
                }
            }
    return 0;
}
