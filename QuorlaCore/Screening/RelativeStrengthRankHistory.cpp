/*
 * Looks up an asset's earlier rank in stored rank tables, and converts the history to and from
 * JSON. `movement` derives a comparison day from the as-of date, picks one snapshot with the same
 * scope and period, and reads the asset's rank from it.
 */
#include "Screening/RelativeStrengthRankHistory.hpp"

#include "Store/Dates.hpp"

namespace quorla {

std::string RelativeStrengthRankHistory::day(Date date) { return Dates::string(date); }

RelativeStrengthRankMovement RelativeStrengthRankHistory::movement(const std::string& assetID, int currentRank,
                                                                   std::string_view scope, StrengthPeriod period,
                                                                   RankChangePeriod comparison, Date asOf) const {
    const std::string asOfDay = day(asOf);
    Date comparisonDate = asOf;
    switch (comparison) {
    // Day and week subtract fixed seconds, while month steps back one calendar month through
    // `Dates::month`.
    case RankChangePeriod::day: comparisonDate = asOf.addingSeconds(-Dates::kSecondsPerDay); break;
    case RankChangePeriod::week: comparisonDate = asOf.addingSeconds(-7 * Dates::kSecondsPerDay); break;
    case RankChangePeriod::month: comparisonDate = Dates::month(asOf, -1); break;
    }
    const std::string comparisonDay = day(comparisonDate);

    // The latest qualifying day wins; among tables of that day the first in history order.
    const RelativeStrengthRankSnapshot* chosen = nullptr;
    for (const auto& snapshot : snapshots) {
        if (snapshot.scope != scope || snapshot.period != period) continue;
        // Only tables strictly before the as-of day and on or before the comparison day qualify.
        // Example: for a week comparison, tables 8 and 6 days back give a comparison day 7 back,
        // so only the 8-day table counts.
        if (!(snapshot.day < asOfDay) || snapshot.day > comparisonDay) continue;
        // The strict `>` keeps the first of several tables on the same day.
        if (!chosen || snapshot.day > chosen->day) chosen = &snapshot;
    }
    // The previous rank stays absent when no table qualifies or the chosen table lacks the asset.
    RelativeStrengthRankMovement movement{currentRank, std::nullopt, comparisonDay};
    if (chosen) {
        if (const auto it = chosen->ranks.find(assetID); it != chosen->ranks.end()) movement.previousRank = it->second;
    }
    return movement;
}

void to_json(Json& json, const RelativeStrengthRankHistory& history) { json = Json{{"snapshots", history.snapshots}}; }

// The snapshots key is required.
void from_json(const Json& json, RelativeStrengthRankHistory& history) {
    history.snapshots = json.at("snapshots").get<std::vector<RelativeStrengthRankSnapshot>>();
}

} // namespace quorla
