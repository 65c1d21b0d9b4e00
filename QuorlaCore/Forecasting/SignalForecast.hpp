#pragma once

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/SignalModel.hpp"
#include "Forecasting/SignalSummary.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"

#include <optional>

namespace quorla::SignalForecast {

struct Evaluation {
    PatternResult pattern;
    std::optional<SignalSummary> summary;
};

// Replaces the analog estimate by the calibrated forecast: the unshrunk analog path blended with the asset
// class's median drift, a volatility band from the model's multipliers, and the bullish and bearish
// probabilities. Refusals carry no summary: without a usable model the pattern comes back unchanged; when
// the data do not serve, without estimate and requiring one. `market` may be null.
Evaluation evaluate(PatternResult pattern, const Asset& target, const Asset* market, Horizon forecast,
                    const std::optional<SignalModel>& model);

} // namespace quorla::SignalForecast
