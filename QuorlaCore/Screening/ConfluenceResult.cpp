/*
 * Counts stances among a result's sources, builds its one-line summary, and converts the result to
 * and from JSON.
 */
#include "Screening/ConfluenceResult.hpp"

#include <algorithm>

namespace quorla {

// Each call scans every source, so `summary` walks the list four times.
int ConfluenceResult::count(ConfluenceStance stance) const {
    return static_cast<int>(
        std::count_if(sources.begin(), sources.end(), [stance](const auto& source) { return source.stance == stance; }));
}

// Neutral and mixed sources count as active, so `activeCount` can exceed `directionalCount`.
int ConfluenceResult::activeCount() const {
    return static_cast<int>(
        std::count_if(sources.begin(), sources.end(), [](const auto& source) { return source.active(); }));
}

std::string ConfluenceResult::summary() const {
    // Example: sources bullish, neutral, mixed and unavailable give "1 bullish · 0 bearish · 1
    // neutral · 1 conflicting". Inactive and unavailable sources do not appear in the text.
    std::string text = std::to_string(bullishCount()) + " bullish · " + std::to_string(bearishCount()) +
                       " bearish · " + std::to_string(neutralCount()) + " neutral";
    if (const int conflicts = conflictCount(); conflicts >= 1)
        text += " · " + std::to_string(conflicts) + " conflicting";
    return text;
}

void to_json(Json& json, const ConfluenceResult& result) {
    json = Json{{"id", result.id}, {"stance", result.stance}, {"sources", result.sources}};
}

// All three keys are required.
void from_json(const Json& json, ConfluenceResult& result) {
    result.id = json.at("id").get<std::string>();
    result.stance = json.at("stance").get<ConfluenceStance>();
    result.sources = json.at("sources").get<std::vector<ConfluenceEvidence>>();
}

} // namespace quorla
