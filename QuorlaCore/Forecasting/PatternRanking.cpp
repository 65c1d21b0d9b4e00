/*
 * Maps each ranking to its label and, for the agreement rankings, to a direction. fromRawValue
 * inverts the labels by exact search.
 */
#include "Forecasting/PatternRanking.hpp"

namespace quorla {

std::string_view rawValue(PatternRanking ranking) {
    switch (ranking) {
    case PatternRanking::expectedReturn: return "Expected return";
    case PatternRanking::bullishAgreement: return "Highest bullish confidence";
    case PatternRanking::bearishAgreement: return "Highest bearish confidence";
    }
    // This is reached only by values outside the three enumerators.
    return "Expected return";
}

std::optional<AgreementDirection> direction(PatternRanking ranking) {
    switch (ranking) {
    case PatternRanking::bullishAgreement: return AgreementDirection::bullish;
    case PatternRanking::bearishAgreement: return AgreementDirection::bearish;
    default: return std::nullopt;
    }
}

template <>
std::optional<PatternRanking> fromRawValue<PatternRanking>(std::string_view raw) {
    // The round trip depends on the labels staying distinct. Matching is exact and case-sensitive.
    for (const auto ranking : kAllPatternRankings)
        if (rawValue(ranking) == raw) return ranking;
    return std::nullopt;
}

} // namespace quorla
