/*
 * Turns a library comparison into a closest-analog forecast. availableLookback picks the look-back
 * an asset's clean recent history supports, weights turns the closest analogs' distances into
 * kernel weights, and apply blends their risk-scaled forward paths with the target's drift into a
 * central path and a min–max band. apply returns the comparison without an estimate whenever the
 * weights or any path fail a check.
 */
#include "Forecasting/ClosestPatternForecast.hpp"

#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/SeriesHelpers.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::ClosestPatternForecast {
namespace {

// ln 40: the closest analog weighs 40 times the farthest.
constexpr double kLogRatio = 3.6888794541139363;
constexpr double kAnalogWeight = 0.5;
constexpr double kDateTolerance = 604'800;
constexpr double kLargestGap = 864'000;
constexpr std::int64_t kFewestBarsAfterStart = 30;

bool isGoodClose(double close) { return close > 0 && std::isfinite(close); }

// A match is usable only if its path has exactly `points` entries, its riskScale is positive and
// finite, and every path value is a good close.
bool isUsable(const Match& match, std::size_t points) {
    if (match.forwardPath.size() != points || !std::isfinite(match.riskScale) || !(match.riskScale > 0)) return false;
    return std::all_of(match.forwardPath.begin(), match.forwardPath.end(), isGoodClose);
}

bool fitsLookback(const std::vector<PriceBar>& bars, int months) {
    const Date start = Dates::month(bars.back().date, -months);
    const auto first = ScreeningEngine::index(start, bars);
    // A bar must exist for the start date, and the start may lie no more than kDateTolerance
    // seconds after that bar.
    if (!first || !(start.secondsSince(bars[static_cast<std::size_t>(*first)].date) < kDateTolerance)) return false;
    const auto firstBar = static_cast<std::size_t>(*first);
    // For example, 40 bars with firstBar 5 leave 34 bars after the start, which passes.
    if (static_cast<std::int64_t>(bars.size() - firstBar - 1) < kFewestBarsAfterStart) return false;
    for (std::size_t i = firstBar; i < bars.size(); ++i) {
        if (!isGoodClose(bars[i].close)) return false;
        if (i > firstBar && bars[i].date.secondsSince(bars[i - 1].date) > kLargestGap) return false;
    }
    return true;
}

} // namespace

const WeightedPatternPolicy& policy() {
    // The function-local static is built once, and its initialization is thread-safe.
    static const WeightedPatternPolicy fixed{count, "distance", 40, true, "geometric", kAnalogWeight, "1.11.0"};
    return fixed;
}

std::optional<Horizon> availableLookback(const Asset& asset, Horizon requested) {
    if (asset.needsCorporateActionRepair() || asset.bars.empty()) return std::nullopt;
    // kAllHorizons is walked from its last entry, and the first horizon that is not above
    // `requested` and fits the bars wins.
    for (auto candidate = kAllHorizons.rbegin(); candidate != kAllHorizons.rend(); ++candidate)
        if (rawValue(*candidate) <= rawValue(requested) && fitsLookback(asset.bars, rawValue(*candidate)))
            return *candidate;
    return std::nullopt;
}

std::vector<double> weights(std::span<const double> distances) {
    // Empty input, more than count distances, or distances that cannot be weighted give empty
    // weights, and apply then adds no estimate.
    if (distances.empty() || distances.size() > static_cast<std::size_t>(count) || !areWeighableDistances(distances))
        return {};
    return distanceKernelWeights(distances, kLogRatio);
}

PatternResult apply(const PatternResult& result, const Asset& target, Horizon forecast) {
    PatternResult copy = result;
    copy.usesClosestMatches = true;
    copy.requiresWeightedEstimate = true;
    // Cleared so that the copy never carries an estimate or strict policy from the input.
    copy.strictPolicy.reset();
    copy.estimate.reset();

    const auto& analogs = result.agreementMatches();
    // Keeps at most count analogs, in agreementMatches order.
    std::vector<Match> top(analogs.begin(), analogs.begin() + std::min<std::ptrdiff_t>(count, std::ssize(analogs)));
    std::vector<double> distances;
    for (const auto& match : top) distances.push_back(match.distance);
    const auto w = weights(distances);
    copy.matches = top;
    copy.agreement = PatternAgreement(top, w, count, true, false);

    // A length mismatch also catches empty weights.
    if (top.empty() || w.size() != top.size()) return copy;
    const std::size_t m = top.front().forwardPath.size();
    if (m < 2 || !std::all_of(top.begin(), top.end(), [&](const Match& match) { return isUsable(match, m); }))
        return copy;

    const double drift = PatternForecast::drift(target.bars, forecast);
    PatternEstimate estimate;
    estimate.peerPaths.assign(top.size(), std::vector<double>(m));
    for (std::size_t k = 0; k < m; ++k) {
        double weighted = 0;
        for (std::size_t j = 0; j < top.size(); ++j) {
            const double scenario = top[j].riskScale * std::log(top[j].forwardPath[k]);
            weighted += w[j] * scenario;
            estimate.peerPaths[j][k] = std::exp(scenario);
        }
        // The drift share grows linearly from 0 at k = 0 to analogWeight × drift at the end. For
        // example, with m = 5, k = 4, drift 0.1 and weighted 0.2, central = 0.05 + 0.1 = 0.15.
        const double central = ((kAnalogWeight * drift) * static_cast<double>(k)) / static_cast<double>(m - 1) +
                               weighted * kAnalogWeight;
        estimate.path.push_back(std::exp(central));
        estimate.unshrunkPath.push_back(std::exp(weighted));
    }

    const auto positiveFinite = [](double value) { return isGoodClose(value); };
    // All values are checked after the whole path is built, so no partly valid estimate is stored.
    if (!std::all_of(estimate.path.begin(), estimate.path.end(), positiveFinite)) return copy;
    for (const auto& peer : estimate.peerPaths)
        if (!std::all_of(peer.begin(), peer.end(), positiveFinite)) return copy;

    for (std::size_t k = 0; k < m; ++k) {
        // The band is the plain minimum and maximum across peers, not a weighted range.
        double lower = estimate.peerPaths[0][k], upper = estimate.peerPaths[0][k];
        for (const auto& peer : estimate.peerPaths) {
            if (peer[k] < lower) lower = peer[k];
            if (peer[k] > upper) upper = peer[k];
        }
        estimate.lowerPath.push_back(lower);
        estimate.upperPath.push_back(upper);
    }
    estimate.analogWeight = kAnalogWeight;
    estimate.label = "Five closest historical scenarios";
    // The estimate's agreement is the stronger of the two directions.
    estimate.agreement = std::max(copy.agreement.bullish(), copy.agreement.bearish());
    estimate.endpointRange = ClosedRange{estimate.lowerPath.back(), estimate.upperPath.back()};
    copy.estimate = std::move(estimate);
    return copy;
}

} // namespace quorla::ClosestPatternForecast
