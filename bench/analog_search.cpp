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
#include "../tests/Screening/MarketFixture.hpp"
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
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlock = 21;

// SplitMix64: the same numbers on every platform and compiler.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

std::vector<std::vector<double>> dowJonesLogReturns() {
    std::vector<std::vector<double>> series;
    const auto file = std::string(ORVANEL_MARKET_DATA_DIR) + "/DowJones30-stocks_1990-2001_close_long.csv";
    for (const auto& [symbol, bars] : test::readMarketSeries(file)) {
        std::vector<double> returns;
        for (std::size_t i = 1; i < bars.size(); ++i) returns.push_back(std::log(bars[i].close / bars[i - 1].close));
        series.push_back(std::move(returns));
    }
    return series;
}

// Weekdays from `years` before 2024-12-31 through that day.
std::vector<Date> weekdays(int years) {
    const Date last = *Dates::parse("2024-12-31");
    const auto first = Dates::dayNumber(Dates::month(last, -12 * years)) - 7;
    std::vector<Date> dates;
    for (auto day = first; day <= Dates::dayNumber(last); ++day)
        if (const auto weekday = ((day % 7) + 11) % 7; weekday != 0 && weekday != 6) dates.push_back(Dates::fromDayNumber(day));
    return dates;
}

std::vector<std::shared_ptr<const Asset>> pool(const std::vector<std::vector<double>>& returns, std::size_t count,
                                               int years) {
    const auto dates = weekdays(years);
    std::vector<std::shared_ptr<const Asset>> assets;
    for (std::size_t i = 0; i < count; ++i) {
        Random random{0x5EED0000 + i};
        const double scale = 0.6 + random.unit();
        std::vector<PriceBar> bars;
        bars.reserve(dates.size());
        double close = 20 + 180 * random.unit();
        while (bars.size() < dates.size()) {
            const auto& series = returns[random.next() % returns.size()];
            const std::size_t offset = random.next() % (series.size() - kBlock);
            for (std::size_t k = 0; k < kBlock && bars.size() < dates.size(); ++k) {
                bars.push_back(PriceBar{dates[bars.size()], close});
                close *= std::exp(scale * series[offset + k]);
            }
        }
        char symbol[32];
        std::snprintf(symbol, sizeof symbol, "S%04zu", i);
        assets.push_back(std::make_shared<const Asset>(symbol, std::string("Synthetic ") + symbol, AssetClass::stocks,
                                                       "USD", std::move(bars), "Benchmark", "resampled", false));
    }
    return assets;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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

std::vector<int> numbers(const char* text) {
    std::vector<int> result;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) result.push_back(std::stoi(item));
    return result;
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
    const auto returns = dowJonesLogReturns();
    std::printf("five-closest bank and match of every asset, forecast 3M, %u worker(s), %u cores\n", workers,
                std::thread::hardware_concurrency());
    std::printf("µs/target, strict µs = wall time of each pass / assets; peak MB includes the pool's own bars\n");
    std::printf("%6s %5s %4s %6s %9s %10s %8s %11s %8s %8s %9s %8s %11s %8s\n", "assets", "years", "back", "bars", "windows",
                "build ms", "peak MB", "µs/target", "pass s", "total s", "estimate%", "analogs", "strict µs", "strict n");
    for (const int years : yearSet)
        for (const int count : counts)
            for (const Horizon lookback : {Horizon::twelveMonths, Horizon::tenYears}) {
                std::fflush(stdout);
                const pid_t child = fork();
                if (child == 0) {
                    runCase(returns, static_cast<std::size_t>(count), years, lookback, workers);
                    std::_Exit(0);
                }
                int status = 0;
                waitpid(child, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    std::fprintf(stderr, "case %d assets, %d years, %s failed\n", count, years, label(lookback).c_str());
                    return 1;
                }
            }
    return 0;
}
