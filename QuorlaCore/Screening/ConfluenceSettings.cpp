/*
 * Writes all seven confluence thresholds to JSON and reads every one of them back. No key falls
 * back to its default when read.
 */
#include "Screening/ConfluenceSettings.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla {

void to_json(Json& json, const ConfluenceSettings& settings) {
    json = Json{{"timeframe", settings.timeframe},
                {"minimumReturn", settings.minimumReturn},
                {"maximumVolatilityPercentile", settings.maximumVolatilityPercentile},
                {"minimumRankMove", settings.minimumRankMove},
                {"minimumQuality", settings.minimumQuality},
                {"confirmedOnly", settings.confirmedOnly},
                {"includeStale", settings.includeStale}};
}

// Fields are assigned in order, so a missing key throws from `at` after the earlier fields have
// already been overwritten.
void from_json(const Json& json, ConfluenceSettings& settings) {
    settings.timeframe = json.at("timeframe").get<std::string>();
    settings.minimumReturn = json.at("minimumReturn").get<double>();
    settings.maximumVolatilityPercentile = json.at("maximumVolatilityPercentile").get<double>();
    // The rank move goes through `requiredInteger` rather than a plain `get`, unlike the
    // floating-point thresholds.
    settings.minimumRankMove = requiredInteger(json, "minimumRankMove");
    settings.minimumQuality = json.at("minimumQuality").get<double>();
    settings.confirmedOnly = json.at("confirmedOnly").get<bool>();
    settings.includeStale = json.at("includeStale").get<bool>();
}

} // namespace quorla
