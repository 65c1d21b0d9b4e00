#pragma once

#include "Screening/VolatilityResult.hpp"
#include "Store/PriceBar.hpp"
#include "Store/StrengthPeriod.hpp"
#include "Support/Cancellation.hpp"

#include <optional>
#include <vector>

namespace quorla::ScreeningEngine {

// Volatility compression: the latest annualised realized volatility of `window` daily log returns, its
// percentile among the asset's own earlier volatilities and how often past compressions expanded.
// Absent for a short history, too few valid returns, or when cancelled.
std::optional<VolatilityResult> volatility(const std::vector<PriceBar>& bars, bool crypto, int window,
                                           CancellationToken token = {});

// Simple return over the period ending at bar `endingAt` (the last bar when absent); absent when it
// cannot be measured.
std::optional<double> strength(const std::vector<PriceBar>& bars, StrengthPeriod period,
                               std::optional<std::size_t> endingAt = std::nullopt);

} // namespace quorla::ScreeningEngine
