#pragma once

#include "ChartPatterns/TechnicalPattern.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Store/Asset.hpp"
#include "Store/PriceBar.hpp"

#include <memory>
#include <vector>

namespace quorla {

// One asset on one timeframe, as the scan driver saw it.
struct TechnicalAssetScan {
    // As passed to the scan, with its whole daily history; shared by the asset's three scans.
    std::shared_ptr<const Asset> asset;
    TechnicalTimeframe timeframe = TechnicalTimeframe::daily;
    // The resampled window that detection ran on; may be short or empty.
    std::vector<PriceBar> bars;
    // Quality descending, then id ascending; empty when not eligible.
    std::vector<TechnicalPattern> patterns;
    bool eligible = false;
};

} // namespace quorla
