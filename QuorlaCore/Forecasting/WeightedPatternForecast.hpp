#pragma once

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/WeightedCalibration.hpp"
#include "Forecasting/WeightedPatternPolicy.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace quorla::WeightedPatternForecast {

// The weighted estimate of up to 20 analogs, shrunk toward the asset's drift, with calibrated bands
// when a matching calibration is given. The result always carries the kept analogs and their agreement.
PatternResult apply(const PatternResult& result, const Asset& target, Horizon forecast,
                    const WeightedPatternPolicy& policy, const std::optional<WeightedCalibration>& calibration);

// One step's weighted combination of log values: "arithmetic", "geometric" or "median".
std::optional<double> aggregate(std::span<const double> logs, std::span<const double> weights, std::string_view method);

} // namespace quorla::WeightedPatternForecast
