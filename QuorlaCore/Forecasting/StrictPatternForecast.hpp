#pragma once

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/StrictCalibration.hpp"
#include "Forecasting/StrictPatternPolicy.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"
#include "Support/Date.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorla::StrictPatternForecast {

// Analogs from which a strict set counts as complete.
inline constexpr std::int64_t minimumMatches = 5;

// Closeness weights: the closest analog 40 times the farthest, no weight above max(1/n, 0.2).
// Empty for distances that are negative, not finite or not in ascending order.
std::vector<double> weights(std::span<const double> distances);

// Share of the shorter of [aStart, aEnd] and [bStart, bEnd] that both cover; the shorter counts as at least 1 s.
double overlap(Date aStart, Date aEnd, Date bStart, Date bEnd);

// The strict historical scenario of one strict comparison result: weighted agreement, a path blending the
// weighted analog outcome with the target's drift, and a band when the calibration was made for this policy.
// Abstains (no estimate, still requiring one) when the analog set does not qualify.
PatternResult apply(PatternResult result, const Asset& target, Horizon forecast, const StrictPatternPolicy& policy,
                    const std::optional<StrictCalibration>& calibration);

} // namespace quorla::StrictPatternForecast
