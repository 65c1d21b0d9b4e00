#pragma once

#include "Forecasting/PatternResult.hpp"
#include "Forecasting/SeriesHelpers.hpp"
#include "Screening/ScreenResult.hpp"
#include "Screening/ScreeningMeasures.hpp"
#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"
#include "Store/MatchScope.hpp"
#include "Support/Cancellation.hpp"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace quorla::ScreeningEngine {

// Screens every screenable asset (stablecoins and histories awaiting a corporate-action repair are left
// out) into one result each, in input order, on at most four worker threads sharing one analog
// library. A cancelled run returns an empty list, even when every worker finished.
std::vector<ScreenResult> screenConcurrently(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast,
                                             MatchScope scope, bool useSignal, bool useStrict, bool useClosest,
                                             CancellationToken token = {});
// The same screen whose results share the given list's assets instead of copying them.
std::vector<ScreenResult> screenConcurrentlySharing(const std::shared_ptr<const std::vector<Asset>>& assets,
                                                    Horizon lookback, Horizon forecast, MatchScope scope, bool useSignal,
                                                    bool useStrict, bool useClosest, CancellationToken token = {});

// The five-closest screen without the signal, one asset after another on the caller's thread.
std::vector<ScreenResult> screen(const std::vector<Asset>& assets, Horizon lookback, Horizon forecast, MatchScope scope);

// Volatility and strength of the whole history, with the empty pattern result.
ScreenResult webMetrics(const Asset& asset);

// Up to three non-overlapping earlier windows of the asset's own history closest in shape to its
// recent look-back window, each with the path that followed it over the forecast.
PatternResult pattern(const std::vector<PriceBar>& bars, Horizon lookback, Horizon forecast,
                      CancellationToken token = {});

// The copy of the asset that screens measure: bars on or after 1200 months before the last bar.
Asset workingCopy(const Asset& asset);

namespace detail {

// Pool positions per worker: worker i takes i, i + n, i + 2n, … for n = min(count, 4) workers.
std::vector<std::vector<std::size_t>> dealt(std::size_t count);

// The workers' (position, result) lists merged into pool order; empty when the run was cancelled.
std::vector<ScreenResult> inPoolOrder(std::vector<std::vector<std::pair<std::size_t, ScreenResult>>> lists,
                                      std::size_t count, CancellationToken token);

// The market reference of the signal model: the first index with symbol "SPX" or provider symbol "^GSPC".
const Asset* marketAsset(const std::vector<std::shared_ptr<const Asset>>& pool);

} // namespace detail

} // namespace quorla::ScreeningEngine
