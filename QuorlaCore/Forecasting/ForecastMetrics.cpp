/*
 * Decodes one ForecastMetrics from JSON after its keys pass through withCamelCaseKeys, reading
 * every member with `at` except directionAccuracy.
 */
#include "Forecasting/ForecastMetrics.hpp"

#include "Forecasting/ResourceDecoding.hpp"

namespace quorla {

void from_json(const Json& json, ForecastMetrics& metrics) {
    const auto object = withCamelCaseKeys(json);
    metrics.n = integerValue(object.at("n"));
    metrics.maeLog = object.at("maeLog").get<double>();
    metrics.maeReturnPp = object.at("maeReturnPp").get<double>();
    // This is the only member read through getOptional, so it can stay empty when the source has
    // no value for it.
    metrics.directionAccuracy = getOptional<double>(object, "directionAccuracy");
    metrics.positiveRate = object.at("positiveRate").get<double>();
}

} // namespace quorla
