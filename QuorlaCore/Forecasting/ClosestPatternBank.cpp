/*
 * Holds one CrossAssetPatterns library per look-back that some non-stablecoin asset can use, each
 * built from the whole non-stablecoin pool. match finds a target's usable look-back, compares it
 * in that library, and passes the result through ClosestPatternForecast::apply. search groups
 * targets by look-back and runs one AnalogSearchBatch per group, and match on a Batch then reads
 * that target's precomputed entries. Stablecoins get an empty result, and targets without a
 * matching library get only their own trailing observed path.
 */
#include "Forecasting/ClosestPatternBank.hpp"

#include "Forecasting/ClosestPatternForecast.hpp"
#include "Forecasting/SeriesHelpers.hpp"
#include "Support/ParallelFor.hpp"

#include <cmath>
#include <set>

namespace quorla {
using ScreeningEngine::isGoodClose;
using ScreeningEngine::kLargestGap;

namespace {


// What a stablecoin gets: no analogs, a weighted estimate required.
PatternResult stablecoin() {
    auto result = CrossAssetPatterns::emptyResult();
    result.requiresWeightedEstimate = true;
    return result;
}

} // namespace

ClosestPatternBank::ClosestPatternBank(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast,
                                       CancellationToken cancellation)
    : requested_(lookback), forecast_(forecast) {
    std::vector<std::shared_ptr<const Asset>> pool;
    for (const auto& asset : assets)
        if (!asset.isStablecoin()) pool.push_back(std::make_shared<const Asset>(asset));
    build(pool, cancellation);
}

ClosestPatternBank::ClosestPatternBank(const std::vector<std::shared_ptr<const Asset>>& assets, Horizon lookback,
                                       Horizon forecast, CancellationToken cancellation)
    : requested_(lookback), forecast_(forecast) {
    std::vector<std::shared_ptr<const Asset>> pool;
    for (const auto& asset : assets)
        if (!asset->isStablecoin()) pool.push_back(asset);
    build(pool, cancellation);
}

void ClosestPatternBank::build(const std::vector<std::shared_ptr<const Asset>>& pool,
                               const CancellationToken& cancellation) {
    std::vector<std::optional<Horizon>> usable(pool.size());
    // Thread count 0 is passed through, as AnalogSearchBatch does for every core.
    parallelFor(pool.size(), 0, [&](std::size_t a) {
        usable[a] = ClosestPatternForecast::availableLookback(*pool[a], requested_);
        return true;
    });
    // The set removes duplicates, so libraries exist only for look-backs some asset can use. For
    // example, usable look-backs 12, 12 and 6 give two libraries.
    std::set<Horizon> lookbacks;
    for (const auto& lookback : usable)
        if (lookback) lookbacks.insert(*lookback);
    // Built from the greatest Horizon down. A stop request leaves banks_ holding only the
    // libraries built so far.
    for (auto lookback = lookbacks.rbegin(); lookback != lookbacks.rend(); ++lookback) {
        if (cancellation.stop_requested()) return;
        banks_.emplace(*lookback, CrossAssetPatterns(pool, *lookback, forecast_, cancellation));
    }
}

PatternResult ClosestPatternBank::match(const Asset& target, MatchScope scope, CancellationToken cancellation) const {
    if (target.isStablecoin()) return stablecoin();
    return matched(target, ClosestPatternForecast::availableLookback(target, requested_), [&](const CrossAssetPatterns& library) {
        return library.comparison(target, scope, ClosestPatternForecast::count, true, cancellation).legacy;
    });
}

ClosestPatternBank::Batch ClosestPatternBank::search(std::vector<const Asset*> targets, MatchScope scope,
                                                     CancellationToken cancellation,
                                                     ShapeKernel::Variant variant) const {
    Batch batch;
    batch.targets = std::move(targets);
    // A null search marks targets that get no batch search, and match checks for it.
    batch.positions.assign(batch.targets.size(), {nullptr, 0});
    batch.lookbacks.resize(batch.targets.size());
    parallelFor(batch.targets.size(), 0, [&](std::size_t t) {
        if (!batch.targets[t]->isStablecoin())
            batch.lookbacks[t] = ClosestPatternForecast::availableLookback(*batch.targets[t], requested_);
        return true;
    });
    std::map<Horizon, std::vector<std::size_t>> members;
    for (std::size_t t = 0; t < batch.targets.size(); ++t) {
        const auto lookback = batch.lookbacks[t];
        // Targets whose look-back has no library, such as after a cancelled build, join no group.
        if (lookback && banks_.contains(*lookback)) members[*lookback].push_back(t);
    }
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
        // A stop request leaves the remaining groups with null positions.
        if (cancellation.stop_requested()) break;
        std::vector<const Asset*> group;
        for (const auto t : member->second) group.push_back(batch.targets[t]);
        const auto& search =
            batch.searches
                .try_emplace(member->first, banks_.at(member->first), std::move(group), scope, true, cancellation, variant)
                .first->second;
        for (std::size_t i = 0; i < member->second.size(); ++i) batch.positions[member->second[i]] = {&search, i};
    }
    return batch;
}

PatternResult ClosestPatternBank::match(const Batch& batch, std::size_t target, CancellationToken cancellation) const {
    if (batch.targets[target]->isStablecoin()) return stablecoin();
    return matched(*batch.targets[target], batch.lookbacks[target], [&](const CrossAssetPatterns& library) {
        const auto [search, position] = batch.positions[target];
        // Without a search, an empty comparison still goes through apply, like any other library
        // result.
        if (!search) return CrossAssetPatterns::Comparison{}.legacy;
        return library.comparison(*search, position, ClosestPatternForecast::count, cancellation).legacy;
    });
}

PatternResult ClosestPatternBank::matched(
    const Asset& target, std::optional<Horizon> lookback,
    const std::function<PatternResult(const CrossAssetPatterns&)>& compare) const {
    // Only a usable look-back with a built library gets analogs; anything else falls back to the
    // observed path.
    if (lookback) {
        if (const auto library = banks_.find(*lookback); library != banks_.end()) {
            auto result = compare(library->second);
            result.lookbackMonths = rawValue(*lookback);
            return ClosestPatternForecast::apply(result, target, forecast_);
        }
    }
    return observedOnly(target);
}

PatternResult ClosestPatternBank::observedOnly(const Asset& target) const {
    auto result = CrossAssetPatterns::emptyResult();
    result.requiresWeightedEstimate = true;
    const auto& bars = target.bars;
    if (!target.needsCorporateActionRepair() && !bars.empty() && isGoodClose(bars.back().close)) {
        std::size_t first = bars.size() - 1;
        // Walks back from the last bar while closes stay good and gaps stay within kLargestGap.
        // For example, with ten bars and a bad close at index 6, first ends at 7.
        while (first > 0 && isGoodClose(bars[first - 1].close) &&
               bars[first].date.secondsSince(bars[first - 1].date) <= kLargestGap)
            --first;
        // At least two bars are needed for a path.
        if (bars.size() - first >= 2) {
            result.queryStart = bars[first].date;
            result.observedPath = ScreeningEngine::path(bars, static_cast<std::int64_t>(first),
                                                        static_cast<std::int64_t>(bars.size()) - 1, 49);
        }
    }
    result.usesClosestMatches = true;
    result.agreement = PatternAgreement::none(ClosestPatternForecast::count, false);
    return result;
}

} // namespace quorla
