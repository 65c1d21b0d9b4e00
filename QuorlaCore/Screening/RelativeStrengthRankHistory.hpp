#pragma once

#include "Screening/RelativeStrengthRankMovement.hpp"
#include "Screening/RelativeStrengthRankSnapshot.hpp"
#include "Store/RankChangePeriod.hpp"
#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quorla {

// Rank tables in the order they were produced; for tables of one day that order decides `movement`.
struct RelativeStrengthRankHistory {
    static constexpr std::string_view allAssetsScope = "All assets";

    std::vector<RelativeStrengthRankSnapshot> snapshots;

    // The UTC day of a date, yyyy-MM-dd; day keys compare as text in date order.
    static std::string day(Date date);

    // The asset's rank in the latest table of the scope and period dated on or before the comparison day
    // and before the as-of day.
    RelativeStrengthRankMovement movement(const std::string& assetID, int currentRank, std::string_view scope,
                                          StrengthPeriod period, RankChangePeriod comparison, Date asOf) const;

    friend bool operator==(const RelativeStrengthRankHistory&, const RelativeStrengthRankHistory&) = default;
};

void to_json(Json& json, const RelativeStrengthRankHistory& history);
void from_json(const Json& json, RelativeStrengthRankHistory& history);

} // namespace quorla
