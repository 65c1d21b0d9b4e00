#pragma once

#include "ChartPatterns/TechnicalAssetScan.hpp"
#include "ChartPatterns/TechnicalPattern.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Store/Asset.hpp"
#include "Store/PriceBar.hpp"
#include "Support/Cancellation.hpp"
#include "Support/Date.hpp"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Closing-price formation scanner on daily, 3-day and weekly bars. Stateless and thread-safe.
namespace quorla::ChartPatternScanner {

// Label of this detector's rules; exports and the evidence resource carry it.
inline constexpr std::string_view version = "chart-patterns-3";

// When a bar dated `date` is complete: the date itself, or for weekly bars 00:00 UTC of the Monday after its
// Monday-to-Sunday UTC week.
Date availableAt(Date date, TechnicalTimeframe timeframe);

// The bars of a timeframe as they stood at `asOf`: daily bars unchanged, every third daily bar counted from the
// first one passed in, or the last bar of each completed week. Input ascending.
std::vector<PriceBar> bars(std::span<const PriceBar> daily, TechnicalTimeframe timeframe, Date asOf);

// Whether a window of bars is fit for detection on the timeframe.
bool isEligible(std::span<const PriceBar> window, TechnicalTimeframe timeframe);

// At most one formation per kind in a window of timeframe bars, quality descending then id ascending;
// nothing when the window is not eligible.
std::vector<TechnicalPattern> detect(std::string_view assetID, std::span<const PriceBar> window,
                                     TechnicalTimeframe timeframe);

// Three scans (daily, 3-day, weekly) per scanned asset, assets in input order. Stablecoins and histories awaiting
// a corporate-action repair give none. A stop request ends the run before the next asset and returns the scans
// made so far.
std::vector<TechnicalAssetScan> scan(const std::vector<Asset>& assets, Date asOf, CancellationToken stop = {});
// The same for assets already shared, so that the scans hold them without copying their histories.
std::vector<TechnicalAssetScan> scan(const std::vector<std::shared_ptr<const Asset>>& assets, Date asOf,
                                     CancellationToken stop = {});

} // namespace quorla::ChartPatternScanner
