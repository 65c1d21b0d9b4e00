#pragma once

#include "Forecasting/PatternEstimate.hpp"
#include "Forecasting/PatternPolicy.hpp"
#include "Forecasting/PatternResult.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"
#include "Store/PriceBar.hpp"

#include <optional>
#include <span>

namespace quorla::PatternForecast {

// The plain estimate from exactly three analogs; none when they do not qualify.
std::optional<PatternEstimate> estimate(const PatternResult& result, const Asset& target, Horizon forecast,
                                        const PatternPolicy& policy);

// The asset's annualised log growth over up to ten years, clamped to ±30 % a year and scaled to the
// horizon; 0 when it cannot be measured.
double drift(std::span<const PriceBar> bars, Horizon forecast);

// Median of the values; 0 for none.
double median(std::span<const double> values);

} // namespace quorla::PatternForecast
