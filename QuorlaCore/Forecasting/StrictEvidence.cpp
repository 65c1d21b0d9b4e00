/*
 * Decodes the bundled strict-evidence report from "strict-evidence.json" into nested metric,
 * coverage and per-horizon result structs. `bundled` caches `load` once. Unlike the model and
 * calibration loaders, nothing beyond decoding is checked.
 */
#include "Forecasting/StrictEvidence.hpp"

#include "Forecasting/ResourceDecoding.hpp"

namespace quorla {

// Computed once on first use; a failed decode stays absent.
const std::optional<StrictEvidence>& StrictEvidence::bundled() {
    static const std::optional<StrictEvidence> evidence = load();
    return evidence;
}

std::optional<StrictEvidence> StrictEvidence::load() { return decodeResource<StrictEvidence>("strict-evidence.json"); }

// Every object is passed through `withCamelCaseKeys` before its keys are looked up. Keys read with
// `at` are required, while `getOptional` fields may be missing.
void from_json(const Json& json, StrictEvidence::Metric& metric) {
    const auto object = withCamelCaseKeys(json);
    metric.n = integerValue(object.at("n"));
    metric.balancedLoss = object.at("balancedLoss").get<double>();
    metric.returnErrorPp = object.at("returnErrorPp").get<double>();
    metric.directionAccuracy = object.at("directionAccuracy").get<double>();
    metric.alwaysUp = object.at("alwaysUp").get<double>();
    metric.rankCorrelation = getOptional<double>(object, "rankCorrelation");
}

void from_json(const Json& json, StrictEvidence::Coverage& coverage) {
    const auto object = withCamelCaseKeys(json);
    coverage.endpoint = object.at("endpoint").get<double>();
    coverage.pointwise = object.at("pointwise").get<double>();
    coverage.wholePath = object.at("wholePath").get<double>();
    coverage.meanEndpointWidthPp = object.at("meanEndpointWidthPp").get<double>();
}

// Only `n` and `eligible` are required; all comparisons, coverage and the release flag are
// optional.
void from_json(const Json& json, StrictEvidence::Result& result) {
    const auto object = withCamelCaseKeys(json);
    result.n = integerValue(object.at("n"));
    result.eligible = integerValue(object.at("eligible"));
    result.coverage = getOptional<double>(object, "coverage");
    result.strict = getOptional<StrictEvidence::Metric>(object, "strict");
    result.previous = getOptional<StrictEvidence::Metric>(object, "previous");
    result.drift = getOptional<StrictEvidence::Metric>(object, "drift");
    result.pairedImprovement = getOptional<double>(object, "pairedImprovement");
    result.pointForecastRelease = getOptional<bool>(object, "pointForecastRelease");
    result.rangeCoverage = getOptional<StrictEvidence::Coverage>(object, "rangeCoverage");
}

// Each horizon's result is stored under its own key, read through `getMap`.
void from_json(const Json& json, StrictEvidence& evidence) {
    const auto object = withCamelCaseKeys(json);
    evidence.policyKey = object.at("policyKey").get<std::string>();
    evidence.predictiveImprovement = object.at("predictiveImprovement").get<bool>();
    evidence.horizons = getMap<StrictEvidence::Result>(object.at("horizons"));
}

} // namespace quorla
