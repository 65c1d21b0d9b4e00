#pragma once

#include "Forecasting/AgreementDirection.hpp"
#include "Screening/ScreenResult.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quorla {

// How the Pattern Match screen orders its results; the raw value is also the label and the id.
enum class SignalRanking { expectedReturn, bullishProbability, bearishProbability, bullishAgreement, bearishAgreement };

inline constexpr std::array kAllSignalRankings{SignalRanking::expectedReturn, SignalRanking::bullishProbability,
                                               SignalRanking::bearishProbability, SignalRanking::bullishAgreement,
                                               SignalRanking::bearishAgreement};

std::string_view rawValue(SignalRanking mode);
inline std::string_view label(SignalRanking mode) { return rawValue(mode); }

template <>
std::optional<SignalRanking> fromRawValue<SignalRanking>(std::string_view raw);

// The two modes that need the calibrated signal of a result.
bool usesProbability(SignalRanking mode);
std::optional<AgreementDirection> direction(SignalRanking mode);

// The mode's score of one result; absent when its source is missing.
std::optional<double> value(SignalRanking mode, const ScreenResult& result);

// The results whose score reaches `minimum`, best first; the forecast-return mode keeps the list as it is.
std::vector<ScreenResult> ranked(SignalRanking mode, std::vector<ScreenResult> results, double minimum);

} // namespace quorla
