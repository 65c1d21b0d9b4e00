/*
 * Holds the agreement among up to targetCount analogs. The constructor drops analogs without a
 * usable outcome and normalises their weights to sum to 1. It then counts up and down outcomes and
 * sums their weights. rate, wilson95 and calibratedRate derive from those tallies. They give no
 * value when the weights were rejected, because weights_ then no longer lines up with matches_.
 */
#include "Forecasting/PatternAgreement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quorla {
namespace {

// Requires at least two points, all finite and positive, so later calls to back() and log() always
// have valid input.
bool isUsableForwardPath(const std::vector<double>& path) {
    if (path.size() < 2) return false;
    return std::all_of(path.begin(), path.end(), [](double value) { return std::isfinite(value) && value > 0; });
}

// A final value of exactly 1 is neither above nor below and counts toward flat().
bool endsAbove(const Match& match) { return match.forwardPath.back() - 1 > 0; }
bool endsBelow(const Match& match) { return match.forwardPath.back() - 1 < 0; }

// 1 / Σ w², or 0 when that sum is not positive.
double inverseSumOfSquares(const std::vector<double>& weights) {
    double sum = 0;
    for (const double weight : weights) sum += weight * weight;
    // Two weights of 0.5 give 1/0.5 = 2, and four of 0.25 give 4.
    return sum > 0 ? 1 / sum : 0;
}

} // namespace

PatternAgreement::PatternAgreement(const std::vector<Match>& matches, const std::optional<std::vector<double>>& weights,
                                   std::int64_t requiredCount, bool sourceComplete, bool allowsLegacyCalibration)
    : requiredCount_(requiredCount), sourceComplete_(sourceComplete), isWeighted_(weights.has_value()),
      allowsLegacyCalibration_(allowsLegacyCalibration) {
    // Only the first targetCount positions are examined before filtering, so a rejected analog is
    // not replaced by a later one.
    const std::size_t considered = std::min<std::size_t>(matches.size(), targetCount);
    std::vector<double> raw;
    for (std::size_t position = 0; position < considered; ++position) {
        if (!isUsableForwardPath(matches[position].forwardPath)) continue;
        matches_.push_back(matches[position]);
        // The weight is taken by original position to stay aligned with the input analogs, and a
        // position past the end of the weights gets 0.
        if (weights) raw.push_back(position < weights->size() ? (*weights)[position] : 0.0);
        else raw.push_back(1);
    }

    double sum = 0;
    // An empty list, or any negative or non-finite weight, leaves weights_ empty, and rate then
    // returns none.
    bool usable = !raw.empty();
    for (const double weight : raw) {
        if (!std::isfinite(weight) || weight < 0) usable = false;
        sum += weight;
    }
    // Raw weights [2, 1, 1] become [0.5, 0.25, 0.25]. A zero sum also leaves weights_ empty.
    if (usable && sum > 0 && std::isfinite(sum))
        for (const double weight : raw) weights_.push_back(weight / sum);

    // Up and down counts cover every kept analog, but the weighted rates accumulate only when
    // weights_ exists.
    for (std::size_t i = 0; i < matches_.size(); ++i) {
        const bool above = endsAbove(matches_[i]);
        const bool below = endsBelow(matches_[i]);
        bullish_ += above;
        bearish_ += below;
        if (i >= weights_.size()) continue;
        if (above) bullishRate_ += weights_[i];
        if (below) bearishRate_ += weights_[i];
    }
}

PatternAgreement PatternAgreement::none(std::int64_t requiredCount, bool allowsLegacyCalibration) {
    // With no analogs, count() is 0, so every rate and interval is none.
    return PatternAgreement({}, std::nullopt, requiredCount, true, allowsLegacyCalibration);
}

std::int64_t PatternAgreement::successes(AgreementDirection direction) const {
    return direction == AgreementDirection::bearish ? bearish_ : bullish_;
}

std::optional<double> PatternAgreement::rate(AgreementDirection direction) const {
    // There is no rate without analogs, or when the weights were rejected.
    if (count() == 0 || count() != static_cast<std::int64_t>(weights_.size())) return std::nullopt;
    // Unweighted, 14 rising of 20 gives 0.7.
    if (!isWeighted_) return static_cast<double>(successes(direction)) / static_cast<double>(count());
    // Unanimous analogs give exactly 1, so rounding in the summed weights cannot pull the rate
    // below it.
    if (successes(direction) == count()) return 1.0;
    const double stored = direction == AgreementDirection::bearish ? bearishRate_ : bullishRate_;
    // A NaN or negative sum becomes 0, and the min caps rounding above 1.
    if (!(stored >= 0)) return 0.0;
    return std::min(stored, 1.0);
}

// Unlike rate, this ignores whether the weights were accepted.
std::optional<double> PatternAgreement::unweightedRate(AgreementDirection direction) const {
    if (count() == 0) return std::nullopt;
    return static_cast<double>(successes(direction)) / static_cast<double>(count());
}

std::optional<double> PatternAgreement::calibratedRate(AgreementDirection direction) const {
    return calibratedRate(direction, WeightedCalibration::current());
}

std::optional<double> PatternAgreement::calibratedRate(AgreementDirection direction,
                                                       const std::optional<WeightedCalibration>& calibration) const {
    // Any analog carrying strict metrics rules out the legacy calibration.
    const bool strict = std::any_of(matches_.begin(), matches_.end(),
                                    [](const Match& match) { return match.strictMetrics.has_value(); });
    // Calibration needs a complete, weighted agreement with accepted weights, and the constructor
    // flag must allow it.
    if (!allowsLegacyCalibration_ || !isWeighted_ || count() != requiredCount_ ||
        count() != static_cast<std::int64_t>(weights_.size()) || !sourceComplete_ || strict)
        return std::nullopt;
    const auto r = rate(direction);
    if (!r || !calibration) return std::nullopt;
    // The logistic model is looked up by the direction's name. A calibration without that entry
    // gives none.
    const auto logistic = calibration->probability.find(direction == AgreementDirection::bullish ? "bullish" : "bearish");
    if (logistic == calibration->probability.end()) return std::nullopt;
    // The model receives the weighted rate together with the Kish effective count of the weights.
    return logistic->second.probability(*r, effectiveCount());
}

std::optional<ClosedRange> PatternAgreement::wilson95(AgreementDirection direction) const {
    // z is the two-sided 95 % standard normal quantile, and zSquared is its square.
    constexpr double z = 1.959963984540054;
    constexpr double zSquared = 3.8414588206941254;
    const auto rateValue = rate(direction);
    if (!rateValue) return std::nullopt;
    const double p = *rateValue;
    // Weighted agreements use the overlap-merged effective count, so overlapping outcomes widen
    // the interval.
    const double n = isWeighted_ ? outcomeEffectiveCount() : static_cast<double>(count());
    if (!(n > 0)) return std::nullopt;
    // This is the Wilson score interval. For p = 0.5 and n = 20, d ≈ 1.192, the centre is 0.5 and
    // the margin ≈ 0.201, which gives about [0.299, 0.701].
    const double d = zSquared / n + 1;
    const double centre = (zSquared / (n + n) + p) / d;
    const double margin = std::sqrt((1 - p) * p / n + zSquared / (n * (n * 4))) * z / d;
    const double lowerRaw = centre - margin;
    const double upperRaw = centre + margin;
    // A NaN lower bound fails the comparison and becomes 0, and a NaN upper bound becomes 1.
    const double lower = lowerRaw >= 0 ? lowerRaw : 0;
    const double upper = std::isnan(upperRaw) ? 1 : std::min(upperRaw, 1.0);
    return ClosedRange{lower, upper};
}

double PatternAgreement::effectiveCount() const { return inverseSumOfSquares(weights_); }

double PatternAgreement::outcomeEffectiveCount() const {
    std::vector<std::size_t> order(matches_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorting indices rather than analogs keeps each analog paired with its weight.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return matches_[a].end < matches_[b].end; });
    Date cursor{-std::numeric_limits<double>::infinity()};
    std::vector<double> groups;
    for (const std::size_t i : order) {
        // With rejected weights every analog is skipped, the group list stays empty and the result
        // is 0.
        if (i >= weights_.size()) continue;
        const Match& match = matches_[i];
        // Analogs whose window ends inside an earlier outcome merge into that group's weight. Two
        // overlapping analogs of 0.5 each form one group of 1 and count as 1 rather than 2.
        if (match.end > cursor || groups.empty()) groups.push_back(weights_[i]);
        else groups.back() += weights_[i];
        cursor = std::max(cursor, match.futureEnd);
    }
    return inverseSumOfSquares(groups);
}

// Counts distinct periods among the kept analogs, not the analogs passed in.
std::int64_t PatternAgreement::distinctPeriods() const { return distinctOutcomePeriods(matches_); }

// This applies the same gate as calibratedRate, without the weighting and strict-metrics
// conditions.
bool PatternAgreement::isComplete() const {
    return count() == requiredCount_ && count() == static_cast<std::int64_t>(weights_.size()) && sourceComplete_;
}

} // namespace quorla
