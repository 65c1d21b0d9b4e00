/*
 * Turns a strict comparison result into a forecast. `weights` maps ascending distances to capped
 * closeness weights, which `apply` uses for the agreement tally. When the policy is valid, there
 * are 5 to 20 analogs and all forward paths share one positive length of at least 2, `apply`
 * blends their weighted, risk-scaled log paths with a straight drift ramp and exponentiates the
 * result. `addBand` then widens that blended log path by calibrated multiples of the target's
 * clamped twelve-month volatility scaled to the horizon. `overlap` is a standalone interval
 * helper.
 */
#include "Forecasting/StrictPatternForecast.hpp"

#include "Forecasting/HorizonPairKey.hpp"
#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/SignalFeatures.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorla::StrictPatternForecast {
namespace {

// This is −ln 40: at the farthest distance the raw weight is exp(−ln 40) = 1/40 of the closest
// one's.
constexpr double kMinusLn40 = -3.6888794541139363;
constexpr std::size_t kMostMatches = 20;

bool isPositiveFinite(double x) { return std::isfinite(x) && x > 0; }

// Forward paths of equal length (at least 2) whose every point is positive and finite.
std::size_t commonPathLength(const std::vector<Match>& matches) {
    // Requires a non-empty set; apply calls it only after checking n ≥ 5.
    const std::size_t h = matches.front().forwardPath.size();
    if (h < 2) return 0;
    for (const auto& match : matches)
        if (match.forwardPath.size() != h || !std::all_of(match.forwardPath.begin(), match.forwardPath.end(), isPositiveFinite))
            return 0;
    return h;
}

// Adds the calibrated band around the blended log path, when the calibration applies to this policy and pair.
void addBand(PatternEstimate& estimate, const std::vector<double>& blended, const PatternResult& result,
             const Asset& target, Horizon forecast, const StrictPatternPolicy& policy,
             const std::optional<StrictCalibration>& calibration) {
    // The band applies only when the calibration carries this policy's key, the same analog weight
    // within 1e-12, and the result has a look-back.
    if (!calibration || calibration->policyKey != policy.key() ||
        !(std::fabs(calibration->analogWeight - policy.analogWeight) < 1e-12) || !result.lookbackMonths)
        return;
    const auto band = calibration->bands.find(horizonPairKey(*result.lookbackMonths, forecast));
    if (band == calibration->bands.end()) return;
    const auto features = SignalFeatures::make(target, nullptr);
    if (!features) return;

    const double vol12 = (*features)[SignalFeatures::kVol12Index];
    // Clamps vol12 into 0.05…2.0; a NaN also fails the test and falls to 0.05.
    const double volatility = vol12 >= 0.05 ? std::min(vol12, 2.0) : 0.05;
    // Example: a 3-month forecast at volatility 0.2 gives σ = √0.25 × 0.2 = 0.1.
    const double sigma = std::sqrt(rawValue(forecast) / 12.0) * volatility;
    const std::size_t h = blended.size();
    estimate.lowerPath.resize(h);
    estimate.upperPath.resize(h);
    for (std::size_t t = 0; t < h; ++t) {
        // Width grows with √(t/(h−1)), from zero at the start to the full path multiple at the
        // end; h ≥ 2, so there is no division by zero. Example: multiplier 1.5, σ 0.1, midpoint of
        // h = 3 gives 1.5 × 0.1 × √0.5 ≈ 0.106.
        const double width = band->second.path * sigma * std::sqrt(static_cast<double>(t) / static_cast<double>(h - 1));
        estimate.lowerPath[t] = std::exp(blended[t] - width);
        estimate.upperPath[t] = std::exp(blended[t] + width);
    }
    const double endpointWidth = band->second.endpoint * sigma;
    estimate.endpointRange = ClosedRange{std::exp(blended.back() - endpointWidth), std::exp(blended.back() + endpointWidth)};
}

} // namespace

std::vector<double> weights(std::span<const double> distances) {
    const std::size_t n = distances.size();
    // Any invalid or unsorted distance yields an empty vector, which apply treats as
    // disqualifying.
    if (n == 0) return {};
    for (std::size_t i = 0; i < n; ++i) {
        if (!(std::isfinite(distances[i]) && distances[i] >= 0)) return {};
        if (i > 0 && distances[i] < distances[i - 1]) return {};
    }
    const double spread = distances[n - 1] - distances[0];
    std::vector<double> raw(n, 1.0);
    // When all distances are equal within 1e-12 every raw weight stays 1. Example: distances 0…5
    // give raw weights 40^(−i/5): 1, 0.478, 0.229, 0.109, 0.052, 0.025.
    if (spread > 1e-12)
        for (std::size_t i = 0; i < n; ++i) raw[i] = std::exp(kMinusLn40 * (distances[i] - distances[0]) / spread);

    // Capped normalisation: weights above the cap are fixed at it and the rest is shared out again.
    const double cap = std::max(1.0 / static_cast<double>(n), 0.2);
    double remaining = 1;
    std::vector<std::size_t> active(n);
    std::iota(active.begin(), active.end(), std::size_t{0});
    std::vector<double> result(n, 0.0);
    while (!active.empty()) {
        double sum = 0;
        for (const auto i : active) sum += raw[i];
        std::vector<std::size_t> over;
        std::vector<std::size_t> below;
        // The 1e-14 tolerance keeps a weight that rounds to exactly the cap from being fixed
        // again. Each pass either finishes or removes at least one index, so the loop ends.
        for (const auto i : active) (remaining * raw[i] / sum > cap + 1e-14 ? over : below).push_back(i);
        if (over.empty()) {
            for (const auto i : active) result[i] = remaining * raw[i] / sum;
            break;
        }
        for (const auto i : over) {
            result[i] = cap;
            remaining -= cap;
        }
        active = std::move(below);
    }
    return result;
}

double overlap(Date aStart, Date aEnd, Date bStart, Date bEnd) {
    // Disjoint intervals give zero shared time. Example: spans of 10 and 31 days sharing 5 days
    // give 5/10 = 0.5.
    const double shared = std::max(0.0, std::min(aEnd, bEnd).secondsSinceReferenceDate -
                                            std::max(aStart, bStart).secondsSinceReferenceDate);
    return shared / std::max(std::min(aEnd.secondsSince(aStart), bEnd.secondsSince(bStart)), 1.0);
}

PatternResult apply(PatternResult result, const Asset& target, Horizon forecast, const StrictPatternPolicy& policy,
                    const std::optional<StrictCalibration>& calibration) {
    result.estimate.reset();
    // Abstaining therefore shows as "no estimate, one required", never as a stale estimate.
    result.requiresWeightedEstimate = true;
    const auto& matches = result.matches;
    const std::size_t n = matches.size();
    std::vector<double> distances;
    distances.reserve(n);
    for (const auto& match : matches) distances.push_back(match.distance);
    const auto w = weights(distances);
    // Agreement is recorded before any qualifying check, so even abstaining results carry it.
    // Weights may be empty here when the distances were rejected.
    result.agreement = PatternAgreement(matches, w, static_cast<std::int64_t>(n), n >= minimumMatches, true);

    if (!policy.isValid() || n < static_cast<std::size_t>(minimumMatches) || n > kMostMatches || w.size() != n) return result;
    const std::size_t h = commonPathLength(matches);
    if (h == 0) return result;

    std::vector<std::vector<double>> scaled(n, std::vector<double>(h));
    std::vector<double> analog(h, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t t = 0; t < h; ++t) {
            // Each analog's log path is multiplied by its own riskScale before weighting.
            scaled[i][t] = matches[i].riskScale * std::log(matches[i].forwardPath[t]);
            analog[t] += w[i] * scaled[i][t];
        }
    const double a = policy.analogWeight;
    const double drift = PatternForecast::drift(target.bars, forecast);
    std::vector<double> blended(h);
    PatternEstimate estimate;
    estimate.path.resize(h);
    estimate.unshrunkPath.resize(h);
    for (std::size_t t = 0; t < h; ++t) {
        // The drift share rises linearly from 0 to drift. Example: a = 0.25, drift 0.04 and analog
        // end 0.08 give 0.75 × 0.04 + 0.25 × 0.08 = 0.05, an end point of exp(0.05) ≈ 1.051.
        blended[t] = (1 - a) * drift * static_cast<double>(t) / static_cast<double>(h - 1) + a * analog[t];
        estimate.path[t] = std::exp(blended[t]);
        // An overflowing or non-positive point abstains, discarding the partly built estimate.
        if (!isPositiveFinite(estimate.path[t])) return result;
        estimate.unshrunkPath[t] = std::exp(analog[t]);
    }
    estimate.analogWeight = a;
    estimate.label = "Strict historical scenario";
    estimate.agreement = std::max(result.agreement.bullish(), result.agreement.bearish());
    // Peer paths are the unweighted, risk-scaled analog outcomes.
    for (const auto& logs : scaled) {
        std::vector<double> peer(h);
        std::transform(logs.begin(), logs.end(), peer.begin(), [](double x) { return std::exp(x); });
        estimate.peerPaths.push_back(std::move(peer));
    }
    addBand(estimate, blended, result, target, forecast, policy, calibration);
    result.estimate = std::move(estimate);
    return result;
}

} // namespace quorla::StrictPatternForecast
