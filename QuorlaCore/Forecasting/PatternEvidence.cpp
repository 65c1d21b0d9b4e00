/*
 * Holds the shipped accuracy statistics decoded from a bundled resource, cached on first use.
 * metrics looks up one look-back and forecast pair by its text key.
 */
#include "Forecasting/PatternEvidence.hpp"

#include "Forecasting/HorizonPairKey.hpp"
#include "Forecasting/ResourceDecoding.hpp"

namespace quorla {

std::optional<std::map<std::string, ForecastMetrics>> PatternEvidence::metrics(Horizon lookback, Horizon forecast) const {
    // A 12-month look-back with a 3-month forecast looks up "12-3".
    const auto it = byPair.find(horizonPairKey(rawValue(lookback), forecast));
    if (it == byPair.end()) return std::nullopt;
    // Returns a copy of the inner map keyed by metric name.
    return it->second;
}

const std::optional<PatternEvidence>& PatternEvidence::bundled() {
    // load runs only on the first call. A missing or undecodable resource stays cached as absent
    // for the life of the process.
    static const std::optional<PatternEvidence> evidence = load();
    return evidence;
}

std::optional<PatternEvidence> PatternEvidence::load() { return decodeResource<PatternEvidence>("pattern-evidence.json"); }

void from_json(const Json& json, PatternEvidence& evidence) {
    const auto object = withCamelCaseKeys(json);
    evidence.valid = integerValue(object.at("valid"));
    evidence.attempted = integerValue(object.at("attempted"));
    evidence.overall = object.at("overall").get<std::map<std::string, ForecastMetrics>>();
    evidence.byPair = object.at("byPair").get<std::map<std::string, std::map<std::string, ForecastMetrics>>>();
}

} // namespace quorla
