/*
 * Converts StrictMatchMetrics to and from JSON, with one key per field under the field's own name.
 * Decoding reads each key with at() and a typed get, so a missing key or a wrong type throws
 * instead of leaving the field at its default.
 */
#include "Forecasting/StrictMatchMetrics.hpp"

namespace quorla {

void to_json(Json& json, const StrictMatchMetrics& metrics) {
    json = Json::object();
    json["correlation"] = metrics.correlation;
    json["alignedError"] = metrics.alignedError;
    json["riskRatio"] = metrics.riskRatio;
    json["incrementCorrelation"] = metrics.incrementCorrelation;
    json["recentDirectionMatches"] = metrics.recentDirectionMatches;
    json["regimeMatches"] = metrics.regimeMatches;
}

// All six keys are required, so every field read is one the JSON actually supplies.
void from_json(const Json& json, StrictMatchMetrics& metrics) {
    metrics.correlation = json.at("correlation").get<double>();
    metrics.alignedError = json.at("alignedError").get<double>();
    metrics.riskRatio = json.at("riskRatio").get<double>();
    metrics.incrementCorrelation = json.at("incrementCorrelation").get<double>();
    metrics.recentDirectionMatches = json.at("recentDirectionMatches").get<bool>();
    metrics.regimeMatches = json.at("regimeMatches").get<bool>();
}

} // namespace quorla
