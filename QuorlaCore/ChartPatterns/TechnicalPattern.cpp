/*
 * Implements the two derived queries of a detected formation and its JSON round trip. eventDate
 * picks the latest-stage date that is set. isRecentBreakout combines the status, the confirmation
 * age and the timeframe's recent-bar limit. In JSON, the four optional fields go through
 * putOptional and the optional readers, while every other key is read with at and must be present.
 */
#include "ChartPatterns/TechnicalPattern.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla {

Date TechnicalPattern::eventDate() const {
    // Failure takes precedence over confirmation, so a pattern that confirmed and then failed
    // reports its failure date.
    if (failedAt) return *failedAt;
    if (confirmedAt) return *confirmedAt;
    return detectableAt;
}

bool TechnicalPattern::isRecentBreakout() const {
    // True only when the pattern is confirmed and its age is known and within recentBars; on daily
    // bars an age of 5 counts and an age of 6 does not.
    return status == TechnicalPatternStatus::confirmed && confirmationAge && *confirmationAge <= recentBars(timeframe);
}

void to_json(Json& json, const TechnicalPattern& pattern) {
    json = Json::object();
    json["id"] = pattern.id;
    json["assetID"] = pattern.assetID;
    // Enum fields use their own to_json, which stores the display text.
    json["kind"] = pattern.kind;
    json["timeframe"] = pattern.timeframe;
    json["direction"] = pattern.direction;
    json["status"] = pattern.status;
    json["quality"] = pattern.quality;
    json["start"] = pattern.start;
    json["end"] = pattern.end;
    json["detectableAt"] = pattern.detectableAt;
    json["asOf"] = pattern.asOf;
    putOptional(json, "confirmedAt", pattern.confirmedAt);
    putOptional(json, "failedAt", pattern.failedAt);
    putOptional(json, "confirmationPrice", pattern.confirmationPrice);
    json["upperLevel"] = pattern.upperLevel;
    json["lowerLevel"] = pattern.lowerLevel;
    json["bufferFraction"] = pattern.bufferFraction;
    json["anchors"] = pattern.anchors;
    json["boundaries"] = pattern.boundaries;
    putOptional(json, "confirmationAge", pattern.confirmationAge);
}

void from_json(const Json& json, TechnicalPattern& pattern) {
    pattern.id = json.at("id").get<std::string>();
    pattern.assetID = json.at("assetID").get<std::string>();
    pattern.kind = json.at("kind").get<TechnicalPatternKind>();
    pattern.timeframe = json.at("timeframe").get<TechnicalTimeframe>();
    pattern.direction = json.at("direction").get<TechnicalDirection>();
    pattern.status = json.at("status").get<TechnicalPatternStatus>();
    pattern.quality = json.at("quality").get<double>();
    pattern.start = json.at("start").get<Date>();
    pattern.end = json.at("end").get<Date>();
    pattern.detectableAt = json.at("detectableAt").get<Date>();
    pattern.asOf = json.at("asOf").get<Date>();
    pattern.confirmedAt = getOptional<Date>(json, "confirmedAt");
    pattern.failedAt = getOptional<Date>(json, "failedAt");
    pattern.confirmationPrice = getOptional<double>(json, "confirmationPrice");
    pattern.upperLevel = json.at("upperLevel").get<double>();
    pattern.lowerLevel = json.at("lowerLevel").get<double>();
    pattern.bufferFraction = json.at("bufferFraction").get<double>();
    pattern.anchors = json.at("anchors").get<std::vector<TechnicalAnchor>>();
    pattern.boundaries = json.at("boundaries").get<std::vector<TechnicalBoundary>>();
    // The age is an integer, so it is read back with optionalInteger rather than getOptional.
    pattern.confirmationAge = optionalInteger(json, "confirmationAge");
}

} // namespace quorla
