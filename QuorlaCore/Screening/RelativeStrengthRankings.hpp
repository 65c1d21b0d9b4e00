#pragma once

#include "Screening/RelativeStrengthRankHistory.hpp"
#include "Screening/RelativeStrengthRankSnapshot.hpp"
#include "Screening/ScreenResult.hpp"
#include "Store/AssetClass.hpp"
#include "Store/StrengthPeriod.hpp"
#include "Support/Date.hpp"

#include <optional>
#include <vector>

namespace quorla::RelativeStrengthRankings {

// Ranks of the results of one category (all results when absent) by their stored return over the
// period: higher return first, equal returns by asset id; results without a finite return are left out.
RankTable ranks(const std::vector<ScreenResult>& results, StrengthPeriod period, std::optional<AssetClass> category);

// One table per scope ("Stocks", "Indexes", "Crypto", "Commodities", "All assets") and period, all
// labelled with the day of `date`.
std::vector<RelativeStrengthRankSnapshot> snapshots(const std::vector<ScreenResult>& results, Date date);

// Per scope, the tables of its latest day and of one day, seven days and one month before, the earlier
// ones rebuilt from the price histories.
RelativeStrengthRankHistory reconstructedHistory(const std::vector<ScreenResult>& results);

} // namespace quorla::RelativeStrengthRankings
