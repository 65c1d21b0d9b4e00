#pragma once

#include "Forecasting/AgreementDirection.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace quorla {

// Orderings of pattern results; the raw value is also the label.
enum class PatternRanking { expectedReturn, bullishAgreement, bearishAgreement };

inline constexpr std::array kAllPatternRankings{PatternRanking::expectedReturn, PatternRanking::bullishAgreement,
                                                PatternRanking::bearishAgreement};

std::string_view rawValue(PatternRanking ranking);
inline std::string_view label(PatternRanking ranking) { return rawValue(ranking); }
// The agreement direction a ranking orders by; none for the expected return.
std::optional<AgreementDirection> direction(PatternRanking ranking);

template <>
std::optional<PatternRanking> fromRawValue<PatternRanking>(std::string_view raw);

} // namespace quorla
