/*
 * Maps each ranking mode to its label, direction and per-result score, and orders screen results
 * by it. ranked sends the forecast-return mode back unchanged, the probability modes to
 * rankedByProbability and the agreement modes to PatternAgreement::ranked. Both rankers record
 * each kept result's index, score, finite projection and id as a Candidate, then stable-sort those
 * records. collect then moves the results out by index, so a result failing a filter is dropped
 * rather than placed last.
 */
#include "Screening/SignalRanking.hpp"

#include "Forecasting/PatternAgreement.hpp"

#include <algorithm>
#include <cmath>

namespace quorla {
namespace {

// Non-finite counts as missing.
std::optional<double> finite(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Sort record of one kept result; `position` indexes the caller's vector, so sorting never moves a
// ScreenResult.
struct Candidate {
    std::size_t position;
    double score;
    std::optional<double> projection;
    std::string id;
};

// Moves the chosen results out in the order of the sorted candidates.
std::vector<ScreenResult> collect(std::vector<ScreenResult>& results, const std::vector<Candidate>& order) {
    std::vector<ScreenResult> output;
    output.reserve(order.size());
    // Moves from `results`; the caller's vector is not read afterwards.
    for (const auto& candidate : order) output.push_back(std::move(results[candidate.position]));
    return output;
}

// Bullish modes put the higher return first, bearish ones the lower.
bool betterReturn(double a, double b, AgreementDirection direction) {
    return direction == AgreementDirection::bullish ? a > b : a < b;
}

std::vector<ScreenResult> rankedByProbability(std::vector<ScreenResult> results, AgreementDirection direction,
                                              double minimum) {
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& result = results[i];
        if (!result.pattern().agreement.isComplete() || !result.signal()) continue;
        const double probability = result.signal()->probability(direction);
        // Negated comparison so a NaN probability fails the test and is dropped.
        if (!(minimum <= probability)) continue;
        kept.push_back({i, probability, finite(result.pattern().projection()), result.id()});
    }
    std::stable_sort(kept.begin(), kept.end(), [direction](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        // A missing projection counts as 0: with equal probabilities and projections 0.05, absent
        // and -0.02, the bullish order is 0.05, absent, -0.02, and the bearish order is the
        // reverse.
        const double returnA = a.projection.value_or(0), returnB = b.projection.value_or(0);
        if (returnA != returnB) return betterReturn(returnA, returnB, direction);
        // Equal ids, possible only with duplicates, keep their input order through stable_sort.
        return a.id < b.id;
    });
    return collect(results, kept);
}

} // namespace

std::string_view rawValue(SignalRanking mode) {
    switch (mode) {
    case SignalRanking::expectedReturn: return "Forecast return";
    case SignalRanking::bullishProbability: return "Highest bullish probability";
    case SignalRanking::bearishProbability: return "Highest bearish probability";
    case SignalRanking::bullishAgreement: return "Highest bullish agreement";
    case SignalRanking::bearishAgreement: return "Highest bearish agreement";
    }
    // Only a value outside the enumerators gets here; it maps to the forecast-return label.
    return "Forecast return";
}

template <>
std::optional<SignalRanking> fromRawValue<SignalRanking>(std::string_view raw) {
    for (const auto mode : kAllSignalRankings)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

bool usesProbability(SignalRanking mode) {
    return mode == SignalRanking::bullishProbability || mode == SignalRanking::bearishProbability;
}

std::optional<AgreementDirection> direction(SignalRanking mode) {
    switch (mode) {
    case SignalRanking::expectedReturn: return std::nullopt;
    case SignalRanking::bullishProbability:
    case SignalRanking::bullishAgreement: return AgreementDirection::bullish;
    case SignalRanking::bearishProbability:
    case SignalRanking::bearishAgreement: return AgreementDirection::bearish;
    }
    return std::nullopt;
}

std::optional<double> value(SignalRanking mode, const ScreenResult& result) {
    const auto side = direction(mode);
    // Forecast-return mode gives the projection as stored, not passed through finite().
    if (!side) return result.pattern().projection();
    if (usesProbability(mode)) {
        if (!result.signal()) return std::nullopt;
        return result.signal()->probability(*side);
    }
    return result.pattern().agreement.rate(*side);
}

std::vector<ScreenResult> ranked(SignalRanking mode, std::vector<ScreenResult> results, double minimum) {
    const auto side = direction(mode);
    // This mode ignores `minimum` and keeps the given order.
    if (!side) return results;
    if (usesProbability(mode)) return rankedByProbability(std::move(results), *side, minimum);
    return PatternAgreement::ranked(std::move(results), *side, minimum);
}

std::vector<ScreenResult> PatternAgreement::ranked(std::vector<ScreenResult> results, AgreementDirection direction,
                                                   double minimum) {
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& agreement = results[i].pattern().agreement;
        // A missing or non-finite rate scores -1, so it survives only a minimum of -1 or lower.
        const double rate = finite(agreement.rate(direction)).value_or(-1);
        if (!agreement.isComplete() || !(minimum <= rate)) continue;
        kept.push_back({i, rate, finite(results[i].pattern().projection()), results[i].id()});
    }
    std::stable_sort(kept.begin(), kept.end(), [direction](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        // Unlike the probability ranking, at equal rate a result with a projection comes before
        // one without, instead of counting absent as 0.
        if (a.projection.has_value() != b.projection.has_value()) return a.projection.has_value();
        if (a.projection && *a.projection != *b.projection) return betterReturn(*a.projection, *b.projection, direction);
        return a.id < b.id;
    });
    return collect(results, kept);
}

} // namespace quorla
