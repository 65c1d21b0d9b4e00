/*
 * Decodes the shipped statistics of the weighted method. `bundled` caches a single `load`, which
 * decodes "weighted-evidence.json" through decodeResource. Each from_json first rewrites its
 * object's keys with withCamelCaseKeys, then reads every field with at(). The model, horizon and
 * interval maps therefore decode through the Metrics and Coverage overloads in this file.
 */
#include "Forecasting/WeightedEvidence.hpp"

#include "Forecasting/ResourceDecoding.hpp"

namespace quorla {

const std::optional<WeightedEvidence>& WeightedEvidence::bundled() {
    // The first call decides the result; the resource is not read again.
    static const std::optional<WeightedEvidence> evidence = load();
    return evidence;
}

std::optional<WeightedEvidence> WeightedEvidence::load() { return decodeResource<WeightedEvidence>("weighted-evidence.json"); }

void from_json(const Json& json, WeightedEvidence::Metrics& metrics) {
    // Lookups use the camelCase names after conversion; any missing field makes the decode fail.
    const auto object = withCamelCaseKeys(json);
    metrics.n = integerValue(object.at("n"));
    metrics.loss = object.at("loss").get<double>();
    metrics.endpointLogMae = object.at("endpointLogMae").get<double>();
    metrics.pathLogMae = object.at("pathLogMae").get<double>();
    metrics.directionAccuracy = object.at("directionAccuracy").get<double>();
    metrics.alwaysUpAccuracy = object.at("alwaysUpAccuracy").get<double>();
}

void from_json(const Json& json, WeightedEvidence::Coverage& coverage) {
    const auto object = withCamelCaseKeys(json);
    coverage.n = integerValue(object.at("n"));
    coverage.endpointCoverage = object.at("endpointCoverage").get<double>();
    coverage.pointwiseCoverage = object.at("pointwiseCoverage").get<double>();
    coverage.wholePathCoverage = object.at("wholePathCoverage").get<double>();
}

void from_json(const Json& json, WeightedEvidence& evidence) {
    const auto object = withCamelCaseKeys(json);
    evidence.models = object.at("models").get<std::map<std::string, WeightedEvidence::Metrics>>();
    // A two-level map, with each inner value decoded as Metrics.
    evidence.horizons = object.at("horizons").get<std::map<std::string, std::map<std::string, WeightedEvidence::Metrics>>>();
    evidence.intervals = object.at("intervals").get<std::map<std::string, WeightedEvidence::Coverage>>();
}

} // namespace quorla
