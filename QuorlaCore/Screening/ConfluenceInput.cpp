/*
 * Converts a confluence input to and from JSON. The keys id, stale, matches and formations are
 * always written and required on reading. The three optional numbers go through the optional
 * helpers.
 */
#include "Screening/ConfluenceInput.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla {

void to_json(Json& json, const ConfluenceInput& input) {
    json = Json{{"id", input.id}, {"stale", input.stale}, {"matches", input.matches}, {"formations", input.formations}};
    putOptional(json, "forecastReturn", input.forecastReturn);
    putOptional(json, "volatilityPercentile", input.volatilityPercentile);
    putOptional(json, "rankDelta", input.rankDelta);
}

void from_json(const Json& json, ConfluenceInput& input) {
    input.id = json.at("id").get<std::string>();
    input.stale = json.at("stale").get<bool>();
    input.forecastReturn = getOptional<double>(json, "forecastReturn");
    // The integer fields are read through the integer helpers rather than a plain `get`.
    input.matches = requiredInteger(json, "matches");
    input.volatilityPercentile = getOptional<double>(json, "volatilityPercentile");
    input.rankDelta = optionalInteger(json, "rankDelta");
    input.formations = json.at("formations").get<std::vector<ConfluenceFormation>>();
}

} // namespace quorla
