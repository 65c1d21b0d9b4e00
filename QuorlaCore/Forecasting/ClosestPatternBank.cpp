#include "Forecasting/ClosestPatternBank.hpp"

#include "Forecasting/ClosestPatternForecast.hpp"
#include "Forecasting/SeriesHelpers.hpp"

#include <cmath>
#include <set>

namespace quorla {
namespace {

constexpr double kLargestGap = 864'000;

bool isGoodClose(double close) { return close > 0 && std::isfinite(close); }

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
    std::set<Horizon> lookbacks;
    for (const auto& asset : pool)
        if (const auto lookback = ClosestPatternForecast::availableLookback(*asset, requested_)) lookbacks.insert(*lookback);
    for (auto lookback = lookbacks.rbegin(); lookback != lookbacks.rend(); ++lookback) {
        if (cancellation.stop_requested()) return;
        banks_.emplace(*lookback, CrossAssetPatterns(pool, *lookback, forecast_, cancellation));
    }
}

PatternResult ClosestPatternBank::match(const Asset& target, MatchScope scope, CancellationToken cancellation) const {
    if (target.isStablecoin()) {
        auto result = CrossAssetPatterns::emptyResult();
        result.requiresWeightedEstimate = true;
        return result;
    }
    if (const auto lookback = ClosestPatternForecast::availableLookback(target, requested_)) {
        if (const auto library = banks_.find(*lookback); library != banks_.end()) {
            auto result = library->second.comparison(target, scope, ClosestPatternForecast::count, true, cancellation).legacy;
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
        while (first > 0 && isGoodClose(bars[first - 1].close) &&
               bars[first].date.secondsSince(bars[first - 1].date) <= kLargestGap)
            --first;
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
