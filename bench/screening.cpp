// Figures of the whole screen as the application runs it (five closest matches, signal on, strict off,
// all loaded assets), of the rank reconstruction and of the volatility scan on a very long history.
// Pools are block-resampled from the real daily series under tests/fixtures/market, deterministically.

#include "../tests/Screening/MarketFixture.hpp"
#include "../tests/Screening/PlainVolatilityScan.hpp"
#include "BenchSupport.hpp"

#include "Forecasting/ClosestPatternBank.hpp"
#include "Screening/RelativeStrengthRankings.hpp"
#include "Screening/ScreeningEngine.hpp"
#include "Store/Dates.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

namespace {

using namespace quorla;
using namespace quorla::bench;

// Daily log returns of every real series, dates dropped.
std::vector<std::vector<double>> realReturns() {
    // Each file may hold several named series, and every one becomes its own source of returns;
    // the folder comes from ORVANEL_MARKET_DATA_DIR, fixed when the program is built.
    const std::filesystem::path folder = ORVANEL_MARKET_DATA_DIR;
    std::vector<std::vector<double>> sources;
    for (const char* file : {"SP500-index_2000-2020_ohlcv.csv", "DJIA_1980-2012_close.csv",
                             "DowJones30-stocks_1990-2001_close_long.csv", "Gold-Silver_1977-2012_index-scaled.csv",
                             "NYSE-composite_1990-2005_close.csv", "MSCI-Switzerland_1994-2012_close.csv"}) {
        for (const auto& [name, bars] : test::readMarketSeries(folder / file)) {
            std::vector<double> returns;
            for (std::size_t i = 1; i < bars.size(); ++i)
                if (bars[i].close > 0 && bars[i - 1].close > 0) returns.push_back(std::log(bars[i].close / bars[i - 1].close));
            // Series with 500 returns or fewer are dropped. This also keeps every source longer
            // than 60 returns, which resampledAsset needs for its offset range `size - 60` to be
            // above zero.
            if (returns.size() > 500) sources.push_back(std::move(returns));
        }
    }
    return sources;
}

// A fixed last day makes every generated history end on the same date, so pools are the same on
// every run.
const Date kLastDay = Dates::parse("2024-12-31").value();

// Stocks, indexes, crypto (every calendar day, livelier) and commodities, from 60-day blocks of real returns.
Asset resampledAsset(const std::vector<std::vector<double>>& sources, std::size_t number, double years) {
    // Indexed by number % 10: six stocks, then one index, two crypto and one commodity in every
    // ten. For example, number 8 is crypto and number 6 is the index.
    static constexpr AssetClass kinds[] = {AssetClass::stocks, AssetClass::stocks,  AssetClass::stocks,
                                           AssetClass::stocks, AssetClass::stocks,  AssetClass::stocks,
                                           AssetClass::indexes, AssetClass::crypto, AssetClass::crypto,
                                           AssetClass::commodities};
    const AssetClass category = kinds[number % 10];
    // The seed depends on the asset number and the whole years, so the same number and years
    // always give the same path. For number 3 and 10 years the seed is 3 * 7919 + 10 = 23767. A
    // fractional years value such as 71.2 is cut to 71 in the seed.
    std::mt19937_64 random(number * 7919 + static_cast<std::uint64_t>(years));
    const std::int64_t lastDay = Dates::dayNumber(kLastDay);
    // For 10 years this is 3652 days (3652.5 cut down), and the loop below walks days + 1 calendar
    // days because both ends are included.
    const auto days = static_cast<std::int64_t>(years * 365.25);
    std::vector<Date> dates;
    for (std::int64_t day = lastDay - days; day <= lastDay; ++day) {
        // Adding 7 before the second modulo keeps negative day numbers in range. The + 3 puts day
        // number 0 on weekday 3, a Thursday. Non-crypto assets keep only Monday to Friday, with no
        // holidays removed.
        const auto weekday = ((day % 7) + 7 + 3) % 7; // 0 = Monday
        if (category == AssetClass::crypto || weekday < 5) dates.push_back(Dates::fromDayNumber(day));
    }
    // Crypto log returns are multiplied by 2.5 before they are applied, which widens its daily
    // moves.
    const double scale = category == AssetClass::crypto ? 2.5 : 1.0;
    std::vector<PriceBar> bars;
    double close = 100;
    const std::vector<double>* block = nullptr;
    std::size_t offset = 0, left = 0;
    for (const Date date : dates) {
        // When a block runs out, a new source is drawn and an offset in [0, size - 61]. The 60
        // returns read from there end at index size - 2 at most, so they stay in range.
        if (left == 0) {
            block = &sources[random() % sources.size()];
            offset = random() % (block->size() - 60);
            left = 60;
        }
        // The first bar keeps the starting close of 100 and uses no return, but left is still
        // reduced below, so the first block supplies only 59 returns.
        if (!bars.empty()) close *= std::exp(scale * (*block)[offset++]);
        --left;
        bars.push_back(PriceBar{date, close});
    }
    // Asset number 6 is an index (kinds[6]) and gets the symbol "SPX". Every other asset is named
    // "A" followed by its number.
    std::string symbol = number == 6 ? "SPX" : "A" + std::to_string(number);
    return Asset(symbol, symbol, category, "USD", std::move(bars), "Benchmark", "resampled", false);
}

// Assets are numbered from 0, so for the same years a smaller pool is exactly the first part of a
// larger one.
std::vector<Asset> pool(const std::vector<std::vector<double>>& sources, std::size_t count, double years) {
    std::vector<Asset> assets;
    for (std::size_t i = 0; i < count; ++i) assets.push_back(resampledAsset(sources, i, years));
    return assets;
}

void screenFigures(const std::vector<std::vector<double>>& sources, std::size_t count, double years, Horizon lookback) {
    const auto assets = pool(sources, count, years);
    const Horizon forecast = Horizon::threeMonths;

    auto start = Clock::now();
    // The bank is built alone first, so its build time is measured apart from the matching that
    // uses it.
    const ClosestPatternBank bank(assets, lookback, forecast);
    const double buildMs = secondsSince(start) * 1000;

    // Per-asset split on one thread; the analog part on an even sample of at most 100 assets.
    const std::size_t step = std::max<std::size_t>(1, count / 100);
    // step = count / 100, at least 1. For 500 assets the step is 5 and 100 assets are matched; for
    // 100 assets every one is matched; sampled counts the matches that actually ran.
    std::size_t sampled = 0;
    start = Clock::now();
    for (std::size_t i = 0; i < count; i += step, ++sampled)
        (void)bank.match(ScreeningEngine::workingCopy(assets[i]), MatchScope::allAssets);
    const double analogUs = secondsSince(start) * 1e6 / static_cast<double>(sampled);
    start = Clock::now();
    // The crypto flag is passed through because crypto histories keep every calendar day.
    for (const auto& asset : assets) (void)ScreeningEngine::volatility(asset.bars, asset.category == AssetClass::crypto, 20);
    const double volatilityUs = secondsSince(start) * 1e6 / static_cast<double>(count);
    start = Clock::now();
    for (const auto& asset : assets)
        for (const auto period : kAllStrengthPeriods) (void)ScreeningEngine::strength(asset.bars, period);
    const double strengthUs = secondsSince(start) * 1e6 / static_cast<double>(count);

    start = Clock::now();
    // The whole concurrent screen runs last. Its wall time includes a bank build of its own, not
    // the one above.
    const auto results = ScreeningEngine::screenConcurrently(assets, lookback, forecast, MatchScope::allAssets, true,
                                                             false, true);
    const double wall = secondsSince(start);
    // The row follows the header that main prints. Peak memory belongs to this configuration alone
    // only because main runs it through inChild.
    std::printf("%6zu  %5.0f  %4s  %9.0f  %10.0f  %13.0f  %11.1f  %6.1f  %7.0f  %7zu\n", count, years,
                label(lookback).c_str(), buildMs, analogUs, volatilityUs, strengthUs, wall, peakMegabytes(),
                results.size());
    std::fflush(stdout);
}

// Each configuration in its own process, so its peak memory is its own.
template <class Work>
void inChild(Work work) {
    // Output is flushed before fork; otherwise text still buffered would be copied into the child
    // and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        work();
        std::fflush(stdout);
        // _exit does not flush stdio buffers, which is why the child flushes explicitly before it
        // leaves.
        _exit(0);
    }
    int status = 0;
    // The parent blocks until the child ends, so configurations never overlap and never share
    // timings. The child's status is collected but not looked at.
    waitpid(child, &status, 0);
}

void rankFigures(const std::vector<std::vector<double>>& sources, std::size_t count) {
    std::vector<ScreenResult> results;
    // Two-year histories are used, and each asset is reduced to its web metrics, which are the
    // only input the reconstruction takes.
    for (const auto& asset : pool(sources, count, 2)) results.push_back(ScreeningEngine::webMetrics(asset));

    RelativeStrengthRankHistory history;
    double firstMs = 0, bestMs = 1e9;
    // The first run includes cold caches and first allocations; the best of five is the run least
    // disturbed. history keeps the result of the last run.
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        history = RelativeStrengthRankings::reconstructedHistory(results);
        const double ms = secondsSince(start) * 1000;
        if (run == 0) firstMs = ms;
        bestMs = std::min(bestMs, ms);
    }

    // The application's rebuild of every movement: per scope and period, the latest table against the
    // table dated exactly on each comparison day.
    const auto start = Clock::now();
    std::size_t movements = 0;
    // The scopes are the all-assets scope plus one scope per asset class, named by its raw value.
    std::vector<std::string> scopes{std::string(RelativeStrengthRankHistory::allAssetsScope)};
    for (const auto category : kAllAssetClasses) scopes.emplace_back(rawValue(category));
    for (const auto& scope : scopes)
        for (const auto period : kAllStrengthPeriods) {
            const RelativeStrengthRankSnapshot* current = nullptr;
            // The latest snapshot for this scope and period is chosen by comparing the day strings
            // as text.
            for (const auto& snapshot : history.snapshots)
                if (snapshot.scope == scope && snapshot.period == period && (!current || snapshot.day > current->day))
                    current = &snapshot;
            // A scope and period with no snapshot at all produce no movements.
            if (!current) continue;
            const Date day = Dates::parse(current->day).value();
            for (const auto change : kAllRankChangePeriods) {
                // Day and week go back 86400 and 604800 seconds (7 × 86400). Month goes back one
                // calendar month through Dates::month.
                const Date comparison = change == RankChangePeriod::day    ? day.addingSeconds(-86400)
                                        : change == RankChangePeriod::week ? day.addingSeconds(-604800)
                                                                           : Dates::month(day, -1);
                const std::string comparisonDay = Dates::string(comparison);
                const RelativeStrengthRankSnapshot* previous = nullptr;
                // Only a snapshot dated exactly on the comparison day counts. If there is none,
                // previous stays null and every movement in the table has no earlier rank.
                for (const auto& snapshot : history.snapshots)
                    if (snapshot.scope == scope && snapshot.period == period && snapshot.day == comparisonDay) {
                        previous = &snapshot;
                        break;
                    }
                std::unordered_map<std::string, RelativeStrengthRankMovement> table;
                for (const auto& [id, rank] : current->ranks) {
                    // before stays empty when there is no previous table or the asset has no rank
                    // in it.
                    std::optional<int> before;
                    if (previous)
                        if (const auto it = previous->ranks.find(id); it != previous->ranks.end()) before = it->second;
                    table.emplace(id, RelativeStrengthRankMovement{rank, before, comparisonDay});
                }
                // An asset is counted once for each scope, period and change period it appears in.
                movements += table.size();
            }
        }
    const double rebuildMs = secondsSince(start) * 1000;
    std::printf("%6zu  %11.2f  %10.2f  %10.2f  %zu snapshots, %zu movements\n", count, firstMs, bestMs, rebuildMs,
                history.snapshots.size(), movements);
}

void volatilityFigures(const std::vector<std::vector<double>>& sources) {
    // 26,000 daily bars: about 71 years of a calendar-day history.
    auto asset = resampledAsset(sources, 8, 71.2);
    // Only the first 26000 bars are kept; min prevents resize from ever adding bars.
    asset.bars.resize(std::min<std::size_t>(asset.bars.size(), 26000));
    double best = 1e9;
    std::optional<VolatilityResult> fast;
    // The best of 20 runs is the figure reported; fast holds the result of the last run, which is
    // compared with the plain scan below.
    for (int run = 0; run < 20; ++run) {
        const auto start = Clock::now();
        fast = ScreeningEngine::volatility(asset.bars, true, 20);
        best = std::min(best, secondsSince(start));
    }
    const auto start = Clock::now();
    // The plain scan runs once as the reference. Events and percentile must match it exactly, and
    // -1 is printed where a result is empty.
    const auto plain = test::plainVolatility(asset.bars, true, 20);
    const double plainSeconds = secondsSince(start);
    std::printf("volatility on %zu bars: %.2f ms (best of 20); plain scan %.0f ms; events %d / %d, percentile %s\n",
                asset.bars.size(), best * 1000, plainSeconds * 1000, fast ? fast->events : -1,
                plain ? plain->events : -1,
                fast && plain && fast->percentile == plain->percentile ? "equal" : "DIFFERENT");
}

} // namespace

int main(int argc, char** argv) {
    // "--no-screen": only the volatility and rank figures.
    const bool wholeScreen = !(argc > 1 && std::string(argv[1]) == "--no-screen");
    // Sources are read once in the parent, so every forked child inherits them without reading the
    // files again.
    const auto sources = realReturns();
    std::printf("%u hardware threads; %zu real return series\n\n", std::thread::hardware_concurrency(), sources.size());

    // The volatility figures run in this process, not in a child.
    volatilityFigures(sources);

    std::printf("\nrank reconstruction of 2-year histories (ms)\nassets  reconstructed  (best of 5)  movements\n");
    // Rank figures for 1000 and 5000 assets each run in a child of their own.
    for (const std::size_t count : {1000, 5000}) inChild([&] { rankFigures(sources, count); });

    if (!wholeScreen) return 0;
    std::printf("\nwhole screen (closest on, signal on, strict off, all assets, forecast 3M)\n");
    std::printf("per asset: analog on an even sample of at most 100 assets, one thread; wall: the whole concurrent call\n");
    std::printf("assets  years  look  build ms  analog us  volatility us  strength us  wall s  peak MB  results\n");
    // Two year spans × three pool sizes × two look-backs give twelve child processes, run one
    // after another.
    for (const double years : {10.0, 25.0})
        for (const std::size_t count : {100, 500, 1000})
            for (const Horizon lookback : {Horizon::twelveMonths, Horizon::tenYears})
                inChild([&] { screenFigures(sources, count, years, lookback); });
    return 0;
}
