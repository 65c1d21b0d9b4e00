/*
 * Screens a list of assets into one ScreenResult each. Unscreenable assets are dropped, one analog
 * library is built over the rest, histories longer than a hundred years are cut, and every
 * target's analog search runs as one batch. The pool positions are then dealt to at most four
 * jthreads, which finish each forecast, optional signal, volatility and returns, each appending
 * (position, result) pairs to its own list before the lists are merged back into pool order. Run
 * carries everything the workers read, by reference or pointer to locals that outlive the threads;
 * screen is a single-threaded variant using the closest-pattern bank only.
 */
#include "Screening/ScreeningEngine.hpp"

#include "Forecasting/AnalogSearchBatch.hpp"
#include "Forecasting/ClosestPatternBank.hpp"
#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/PatternPolicy.hpp"
#include "Forecasting/SignalForecast.hpp"
#include "Forecasting/SignalModel.hpp"
#include "Forecasting/StrictCalibration.hpp"
#include "Forecasting/StrictPatternForecast.hpp"
#include "Forecasting/StrictPatternPolicy.hpp"
#include "Forecasting/WeightedCalibration.hpp"
#include "Forecasting/WeightedPatternForecast.hpp"
#include "Forecasting/WeightedPatternPolicy.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

namespace quorla::ScreeningEngine {
namespace {

// Length of the rolling volatility window handed to volatility for every asset.
constexpr int kVolatilityWindow = 20;
constexpr std::size_t kMaximumWorkers = 4;
// Most peers a cross-asset comparison takes per target.
constexpr std::int64_t kMaximumPeers = 20;

bool isScreenable(const Asset& asset) { return !asset.needsCorporateActionRepair() && !asset.isStablecoin(); }

// The screenable assets, in input order, each sharing the ownership of the whole list.
std::vector<std::shared_ptr<const Asset>> poolOf(const std::shared_ptr<const std::vector<Asset>>& assets) {
    // Each pointer uses the aliasing constructor: it points at one element but shares ownership of
    // the whole list, so results keep the list alive without copying any asset.
    std::vector<std::shared_ptr<const Asset>> pool;
    for (const auto& asset : *assets)
        if (isScreenable(asset)) pool.emplace_back(assets, &asset);
    return pool;
}

// The last hundred years of a longer history; nothing when the whole history is within them.
std::optional<Asset> hundredYearCut(const Asset& asset) {
    if (asset.bars.empty()) return std::nullopt;
    // 1200 months before the last bar; a history whose first bar is on or after the cutoff gives
    // nothing, so callers use the asset itself, while a 130-year history keeps only its last 100
    // years of bars.
    const Date cutoff = Dates::month(asset.bars.back().date, -1200);
    if (!(asset.bars.front().date < cutoff)) return std::nullopt;
    Asset copy = asset;
    copy.bars.clear();
    std::copy_if(asset.bars.begin(), asset.bars.end(), std::back_inserter(copy.bars),
                 [&](const PriceBar& bar) { return bar.date >= cutoff; });
    return copy;
}

std::map<StrengthPeriod, double> strengths(const std::vector<PriceBar>& bars) {
    std::map<StrengthPeriod, double> values;
    // Only the periods strength can measure get a key, which the rank tables rely on to leave a
    // result out.
    for (const auto period : kAllStrengthPeriods)
        if (const auto value = strength(bars, period)) values.emplace(period, *value);
    return values;
}

std::optional<VolatilityResult> volatilityOf(const Asset& asset, const std::vector<PriceBar>& bars,
                                             CancellationToken token) {
    // The crypto flag comes from the asset's category, while the bars may be its cut.
    return volatility(bars, asset.category == AssetClass::crypto, kVolatilityWindow, token);
}

// One library per run, shared read-only by the workers.
using Library = std::variant<ClosestPatternBank, CrossAssetPatterns>;

struct Run {
    Horizon forecast;
    MatchScope scope;
    bool useSignal;
    bool useStrict;
    // Refers to the library built in screenConcurrentlySharing, which outlives every worker.
    const Library& library;
    const Asset* market;
    // The analog searches of every pool position, scored at once before the workers start.
    const ClosestPatternBank::Batch* closest = nullptr;
    const AnalogSearchBatch* comparisons = nullptr;
    const AnalogSearchBatch* strict = nullptr;
};

// Strict search needs both the caller's request and a current strict policy; without a policy the
// run falls back to the other comparisons.
bool usesStrictSearch(bool useStrict) { return useStrict && StrictPatternPolicy::current().has_value(); }

PatternResult crossAssetForecast(const Run& run, const CrossAssetPatterns& library, std::size_t position,
                                 const Asset& target, CancellationToken token) {
    // Choice order: the strict policy when asked for and present, then the weighted policy when
    // one is current, else the pattern policy picking the risk-aware or legacy comparison by its
    // method.
    if (run.useStrict) {
        if (const auto& policy = StrictPatternPolicy::current()) {
            // Uses the precomputed batch at this position when one exists, else searches for the
            // target alone; front takes the result for the single policy passed.
            auto strict = run.strict ? library.strictComparisons(*run.strict, position, token)
                                     : library.strictComparisons(target, run.scope, {*policy}, token);
            return StrictPatternForecast::apply(std::move(strict.front()), target, run.forecast, *policy,
                                                StrictCalibration::current());
        }
    }
    auto comparison = run.comparisons ? library.comparison(*run.comparisons, position, kMaximumPeers, token)
                                      : library.comparison(target, run.scope, kMaximumPeers, false, token);
    if (const auto& weighted = WeightedPatternPolicy::current())
        return WeightedPatternForecast::apply(comparison.riskAware, target, run.forecast, *weighted,
                                              WeightedCalibration::current());
    const auto& policy = PatternPolicy::current();
    // Any method other than "risk" takes the legacy comparison.
    auto chosen = policy.method == "risk" ? std::move(comparison.riskAware) : std::move(comparison.legacy);
    chosen.estimate = PatternForecast::estimate(chosen, target, run.forecast, policy);
    return chosen;
}

PatternResult analogForecast(const Run& run, std::size_t position, const Asset& target, CancellationToken token) {
    // The closest-pattern bank answers the match itself; any other library is the cross-asset one.
    if (const auto* bank = std::get_if<ClosestPatternBank>(&run.library))
        return run.closest ? bank->match(*run.closest, position, token) : bank->match(target, run.scope, token);
    return crossAssetForecast(run, std::get<CrossAssetPatterns>(run.library), position, target, token);
}

// `working` is the asset or its hundred-year cut.
ScreenResult screenOne(const Run& run, std::size_t position, const std::shared_ptr<const Asset>& asset,
                       const Asset& working, CancellationToken token) {
    auto pattern = analogForecast(run, position, working, token);
    std::optional<SignalSummary> signal;
    // Five-closest results never take the calibrated signal.
    if (run.useSignal && !pattern.usesClosestMatches) {
        auto evaluation = SignalForecast::evaluate(std::move(pattern), working, run.market, run.forecast,
                                                   SignalModel::current());
        pattern = std::move(evaluation.pattern);
        signal = std::move(evaluation.summary);
    }
    // Volatility and returns are measured on the working bars, while the result keeps the shared
    // original asset.
    return ScreenResult(asset, std::move(pattern), volatilityOf(*asset, working.bars, token), strengths(working.bars),
                        std::move(signal));
}

} // namespace

Asset workingCopy(const Asset& asset) { return hundredYearCut(asset).value_or(asset); }

namespace detail {

// With count zero there are no workers and no modulo is taken; ten positions deal as {0,4,8},
// {1,5,9}, {2,6}, {3,7}.
std::vector<std::vector<std::size_t>> dealt(std::size_t count) {
    const std::size_t workers = std::min(count, kMaximumWorkers);
    std::vector<std::vector<std::size_t>> positions(workers);
    for (std::size_t position = 0; position < count; ++position) positions[position % workers].push_back(position);
    return positions;
}

std::vector<ScreenResult> inPoolOrder(std::vector<std::vector<std::pair<std::size_t, ScreenResult>>> lists,
                                      std::size_t count, CancellationToken token) {
    if (token.stop_requested()) return {};
    std::vector<std::optional<ScreenResult>> slots(count);
    for (auto& list : lists)
        for (auto& [position, result] : list) slots[position].emplace(std::move(result));
    std::vector<ScreenResult> results;
    results.reserve(count);
    for (auto& slot : slots)
        if (slot) results.push_back(std::move(*slot));
    return results;
}

const Asset* marketAsset(const std::vector<std::shared_ptr<const Asset>>& pool) {
    // The first match in pool order wins; with no such index the result is nullptr, and run.market
    // is then null.
    for (const auto& asset : pool)
        if (asset->category == AssetClass::indexes && (asset->symbol == "SPX" || asset->providerSymbol == "^GSPC"))
            return asset.get();
    return nullptr;
}

} // namespace detail

std::vector<ScreenResult> screenConcurrently(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast,
                                             MatchScope scope, bool useSignal, bool useStrict, bool useClosest,
                                             CancellationToken token) {
    return screenConcurrentlySharing(std::make_shared<const std::vector<Asset>>(assets), lookback, forecast, scope,
                                     useSignal, useStrict, useClosest, token);
}

std::vector<ScreenResult> screenConcurrentlySharing(const std::shared_ptr<const std::vector<Asset>>& assets,
                                                    Horizon lookback, Horizon forecast, MatchScope scope, bool useSignal,
                                                    bool useStrict, bool useClosest, CancellationToken token) {
    const auto pool = poolOf(assets);
    // Returning here skips building the library for an empty pool or an already cancelled caller.
    if (pool.empty() || token.stop_requested()) return {};

    // The closest bank is used only when closest matching is asked for without strict matching; a
    // strict request always builds the cross-asset library.
    const Library library = useClosest && !useStrict
                                ? Library(std::in_place_type<ClosestPatternBank>, pool, lookback, forecast, token)
                                : Library(std::in_place_type<CrossAssetPatterns>, pool, lookback, forecast, token);
    if (token.stop_requested()) return {};

    std::vector<std::optional<Asset>> cuts;
    cuts.reserve(pool.size());
    for (const auto& asset : pool) cuts.push_back(hundredYearCut(*asset));
    std::vector<const Asset*> working;
    working.reserve(pool.size());
    // working points into cuts, which is not changed again, or into the pool, so these pointers
    // stay valid while the workers run.
    for (std::size_t position = 0; position < pool.size(); ++position)
        working.push_back(cuts[position] ? &*cuts[position] : pool[position].get());

    // Every target's analog search at once, on every core; the workers then only merge and rank.
    std::optional<ClosestPatternBank::Batch> closest;
    std::optional<AnalogSearchBatch> comparisons, strict;
    // Exactly one batch is built, matching the library and the strict choice; the other two batch
    // pointers in Run stay null.
    if (const auto* bank = std::get_if<ClosestPatternBank>(&library))
        closest.emplace(bank->search(working, scope, token));
    else if (usesStrictSearch(useStrict))
        strict.emplace(std::get<CrossAssetPatterns>(library), working, scope,
                       std::vector<StrictPatternPolicy>{*StrictPatternPolicy::current()}, token);
    else
        comparisons.emplace(std::get<CrossAssetPatterns>(library), working, scope, false, token);
    if (token.stop_requested()) return {};
    // Run holds references and pointers to the library, the batches and the market asset, all
    // locals that live until after the workers join.
    const Run run{forecast,
                  scope,
                  useSignal,
                  useStrict,
                  library,
                  detail::marketAsset(pool),
                  closest ? &*closest : nullptr,
                  comparisons ? &*comparisons : nullptr,
                  strict ? &*strict : nullptr};

    const auto positions = detail::dealt(pool.size());
    // One list per worker: worker w alone writes lists[w], and everything else it touches is only
    // read.
    std::vector<std::vector<std::pair<std::size_t, ScreenResult>>> lists(positions.size());
    {
        std::vector<std::jthread> workers;
        workers.reserve(positions.size());
        for (std::size_t w = 0; w < positions.size(); ++w)
            workers.emplace_back([&, w](std::stop_token stop) {
                for (const std::size_t position : positions[w]) {
                    // Checked before each position, so a stop starts no further position once the
                    // current screenOne returns.
                    if (stop.stop_requested()) return;
                    lists[w].emplace_back(position, screenOne(run, position, pool[position], *working[position], stop));
                }
            });
        // The caller's cancellation reaches each worker through the worker's own stop token.
        const std::stop_callback forward(token, [&workers] {
            // If the caller's token is already stopped when the callback is registered, the
            // callback runs at once and stops every worker.
            for (auto& worker : workers) worker.request_stop();
        });
        // Joining inside the block ensures every list is complete before it is read, and the
        // callback is removed before the threads are destroyed.
        for (auto& worker : workers) worker.join();
    }
    // Cancellation is checked again here, so a run stopped while the workers ran yields an empty
    // list.
    return detail::inPoolOrder(std::move(lists), pool.size(), token);
}

std::vector<ScreenResult> screen(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast, MatchScope scope) {
    // No cancellation and no signal: every pool asset is matched in order against one
    // closest-pattern bank.
    const auto pool = poolOf(std::make_shared<const std::vector<Asset>>(assets));
    const ClosestPatternBank bank(pool, lookback, forecast);
    std::vector<ScreenResult> results;
    results.reserve(pool.size());
    for (const auto& asset : pool) {
        const auto cut = hundredYearCut(*asset);
        const Asset& working = cut ? *cut : *asset;
        results.emplace_back(asset, bank.match(working, scope), volatilityOf(*asset, working.bars, {}),
                             strengths(working.bars));
    }
    return results;
}

ScreenResult webMetrics(const Asset& asset) {
    // The asset is copied into the result through the Asset constructor, which wraps it in a new
    // shared pointer.
    return ScreenResult(asset, PatternResult{}, volatilityOf(asset, asset.bars, {}), strengths(asset.bars));
}

} // namespace quorla::ScreeningEngine
