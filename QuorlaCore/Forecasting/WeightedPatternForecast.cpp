/*
 * Builds the weighted pattern estimate. `apply` keeps the first policy.count agreement matches,
 * weights them through the policy and records agreement. It then continues only when the policy is
 * valid, exactly 20 candidates arrived and every kept path is usable. Each path becomes logs,
 * risk-scaled when the policy asks. At each step `aggregate` combines the column by the policy's
 * method, a floored weighted spread is measured, and the centre is pulled toward a linear drift
 * ramp. A calibration of the same version adds a band. Any failure returns the copy without an
 * estimate but still requiring one.
 */
#include "Forecasting/WeightedPatternForecast.hpp"

#include "Forecasting/PatternForecast.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace quorla::WeightedPatternForecast {
namespace {

constexpr std::size_t kFullSourceCount = 20;

bool isUsable(const Match& match, std::size_t points) {
    // riskScale must be positive and finite even when the policy does not apply it.
    if (match.forwardPath.size() != points || !std::isfinite(match.riskScale) || !(match.riskScale > 0)) return false;
    return std::all_of(match.forwardPath.begin(), match.forwardPath.end(),
                       [](double value) { return std::isfinite(value) && value > 0; });
}

} // namespace

std::optional<double> aggregate(std::span<const double> logs, std::span<const double> weights, std::string_view method) {
    // Requires non-empty spans of equal length, finite logs and non-negative weights summing to 1
    // within 1e-9.
    if (logs.empty() || logs.size() != weights.size()) return std::nullopt;
    double weightSum = 0;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (!std::isfinite(logs[i]) || !std::isfinite(weights[i]) || weights[i] < 0) return std::nullopt;
        weightSum += weights[i];
    }
    if (!(std::fabs(weightSum - 1) < 1e-9)) return std::nullopt;

    if (method == "arithmetic") {
        // Log-sum-exp: subtracting the largest log keeps exp from overflowing. Example: logs 0 and
        // ln 3 at equal weights give ln 2 ≈ 0.693, against 0.549 for "geometric".
        const double h = *std::max_element(logs.begin(), logs.end());
        double sum = 0;
        for (std::size_t i = 0; i < logs.size(); ++i) sum += weights[i] * std::exp(logs[i] - h);
        return std::log(sum) + h;
    }
    if (method == "geometric") {
        double sum = 0;
        for (std::size_t i = 0; i < logs.size(); ++i) sum += weights[i] * logs[i];
        return sum;
    }
    if (method == "median") {
        std::vector<std::size_t> order(logs.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // The stable sort keeps tied logs in input order. The result is the first log at which the
        // running weight reaches 0.5. Example: sorted weights 0.3, 0.2, 0.5 stop at the second.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return logs[a] < logs[b]; });
        double running = 0;
        for (const std::size_t i : order) {
            running += weights[i];
            if (running >= 0.5) return logs[i];
        }
        return logs[order.back()];
    }
    // An unknown method name makes apply abstain at its first step.
    return std::nullopt;
}

PatternResult apply(const PatternResult& result, const Asset& target, Horizon forecast,
                    const WeightedPatternPolicy& policy, const std::optional<WeightedCalibration>& calibration) {
    PatternResult copy = result;
    copy.requiresWeightedEstimate = true;
    const auto& candidates = result.agreementMatches();
    // A negative count keeps nothing, and a count above the candidate total keeps them all.
    const std::size_t keptCount = std::min(candidates.size(), static_cast<std::size_t>(std::max<std::int64_t>(policy.count, 0)));
    std::vector<Match> kept(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keptCount));
    std::vector<double> distances;
    for (const auto& match : kept) distances.push_back(match.distance);
    const auto weights = policy.weights(distances);

    copy.matches = kept;
    copy.agreement = PatternAgreement(kept, weights, policy.count, candidates.size() == kFullSourceCount, true);
    copy.estimate.reset();

    // The policy's weights must cover exactly policy.count matches, so fewer candidates than the
    // count also abstain.
    if (!policy.isValid() || candidates.size() != kFullSourceCount ||
        static_cast<std::int64_t>(weights.size()) != policy.count || kept.empty())
        return copy;
    const std::size_t n = kept.front().forwardPath.size();
    if (n < 2 || !std::all_of(kept.begin(), kept.end(), [&](const Match& match) { return isUsable(match, n); }))
        return copy;

    std::vector<std::vector<double>> logs;
    for (const auto& match : kept) {
        std::vector<double> scaled;
        scaled.reserve(n);
        for (const double value : match.forwardPath)
            scaled.push_back(std::log(value) * (policy.riskScaling ? match.riskScale : 1.0));
        logs.push_back(std::move(scaled));
    }

    const double d = PatternForecast::drift(target.bars, forecast);
    const double a = policy.analogWeight;
    const double last = static_cast<double>(n - 1);
    std::vector<double> centres, spreads, pulled;
    std::vector<double> column(kept.size());
    for (std::size_t t = 0; t < n; ++t) {
        for (std::size_t i = 0; i < kept.size(); ++i) column[i] = logs[i][t];
        const auto centre = aggregate(column, weights, policy.aggregation);
        if (!centre) return copy;
        double mean = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) mean += weights[i] * column[i];
        double variance = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) variance += weights[i] * ((column[i] - mean) * (column[i] - mean));
        const double step = static_cast<double>(t);
        centres.push_back(*centre);
        // The spread floor grows as 0.02 × √(t/last), from 0 at the start to 0.02 at the end.
        // Example: last 4, t = 1 gives 0.01.
        spreads.push_back(std::max(std::sqrt(variance), 0.02 * std::sqrt(step / last)));
        // Example: a = 0.5, centre 0.1, drift 0.04 at the last step gives 0.05 + 0.02 = 0.07.
        pulled.push_back(a * *centre + d * (1 - a) * step / last);
    }

    PatternEstimate estimate;
    for (const double value : pulled) {
        const double point = std::exp(value);
        // An overflowing or non-positive point abstains.
        if (!std::isfinite(point) || !(point > 0)) return copy;
        estimate.path.push_back(point);
    }
    for (const double centre : centres) estimate.unshrunkPath.push_back(std::exp(centre));
    estimate.analogWeight = a;
    estimate.label = "Weighted pattern estimate";
    estimate.agreement = std::max(copy.agreement.bullish(), copy.agreement.bearish());
    for (const auto& scaled : logs) {
        std::vector<double> peer;
        peer.reserve(n);
        for (const double value : scaled) peer.push_back(std::exp(value));
        estimate.peerPaths.push_back(std::move(peer));
    }

    if (calibration && calibration->version == policy.version) {
        // Bands are looked up by the horizon's raw value in decimal, such as "3"; a missing key
        // leaves the estimate without a band.
        const auto band = calibration->bands.find(std::to_string(rawValue(forecast)));
        if (band != calibration->bands.end()) {
            const double e = band->second.endpoint;
            const double p = band->second.path;
            for (std::size_t t = 0; t < n; ++t) {
                // Path bounds use the path multiplier times each step's spread; the endpoint range
                // uses its own multiplier on the last spread.
                estimate.lowerPath.push_back(std::exp(pulled[t] - p * spreads[t]));
                estimate.upperPath.push_back(std::exp(pulled[t] + p * spreads[t]));
            }
            estimate.endpointRange =
                ClosedRange{std::exp(pulled.back() - e * spreads.back()), std::exp(pulled.back() + e * spreads.back())};
        }
    }
    copy.estimate = std::move(estimate);
    return copy;
}

} // namespace quorla::WeightedPatternForecast
