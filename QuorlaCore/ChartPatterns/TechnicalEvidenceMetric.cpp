/*
 * Converts a per-kind, per-timeframe evidence summary to and from JSON. Writing uses ordered JSON
 * so the keys come out in field order. Reading takes plain JSON and fetches the rates with at,
 * which throws on a missing key instead of leaving the struct's default.
 */
#include "ChartPatterns/TechnicalEvidenceMetric.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla {

// Kind and timeframe are written as their display text, the same names that the enum decoders used
// by from_json accept.
void to_json(OrderedJson& json, const TechnicalEvidenceMetric& metric) {
    json = OrderedJson::object();
    json["kind"] = rawValue(metric.kind);
    json["timeframe"] = rawValue(metric.timeframe);
    json["sampleCount"] = metric.sampleCount;
    json["assetCount"] = metric.assetCount;
    // The rates are fractions of sampleCount, written as plain doubles; for example, 12 hits out
    // of 20 outcomes is stored as 0.6.
    json["directionalHitRate"] = metric.directionalHitRate;
    json["alwaysUpHitRate"] = metric.alwaysUpHitRate;
    json["meanDirectionalReturn"] = metric.meanDirectionalReturn;
    json["meanLongReturn"] = metric.meanLongReturn;
    json["failedBreakoutRate"] = metric.failedBreakoutRate;
}

void from_json(const Json& json, TechnicalEvidenceMetric& metric) {
    metric.kind = json.at("kind").get<TechnicalPatternKind>();
    metric.timeframe = json.at("timeframe").get<TechnicalTimeframe>();
    metric.sampleCount = requiredInteger(json, "sampleCount");
    metric.assetCount = requiredInteger(json, "assetCount");
    metric.directionalHitRate = json.at("directionalHitRate").get<double>();
    metric.alwaysUpHitRate = json.at("alwaysUpHitRate").get<double>();
    metric.meanDirectionalReturn = json.at("meanDirectionalReturn").get<double>();
    metric.meanLongReturn = json.at("meanLongReturn").get<double>();
    metric.failedBreakoutRate = json.at("failedBreakoutRate").get<double>();
}

} // namespace quorla
