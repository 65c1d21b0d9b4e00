#pragma once

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/WeightedPatternPolicy.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorla::ClosestPatternForecast {

inline constexpr std::int64_t count = 5;

// This method described in the weighted method's terms (for exports); the forecast uses fixed numbers.
const WeightedPatternPolicy& policy();

// The longest look-back, not longer than `requested`, over which the asset's recent history is clean.
std::optional<Horizon> availableLookback(const Asset& asset, Horizon requested);

// Closeness weights: the closest 40 times the farthest, falling exponentially with distance between;
// empty unless there are one to five finite, non-negative, non-decreasing distances.
std::vector<double> weights(std::span<const double> distances);

// The five-closest estimate, scenarios and agreement built on a comparison result.
PatternResult apply(const PatternResult& result, const Asset& target, Horizon forecast);

} // namespace quorla::ClosestPatternForecast
