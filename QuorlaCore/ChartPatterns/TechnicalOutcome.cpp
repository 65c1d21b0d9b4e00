/*
 * Converts one replay outcome to ordered JSON and back, field by field. Enums go out as their
 * display text, and dates as their secondsSinceReferenceDate number. Every key is read with at, so
 * a record missing any field throws rather than decoding partly.
 */
#include "ChartPatterns/TechnicalOutcome.hpp"

namespace quorla {

void to_json(OrderedJson& json, const TechnicalOutcome& outcome) {
    json = OrderedJson::object();
    json["assetID"] = outcome.assetID;
    json["category"] = rawValue(outcome.category);
    json["patternID"] = outcome.patternID;
    json["kind"] = rawValue(outcome.kind);
    json["timeframe"] = rawValue(outcome.timeframe);
    json["direction"] = rawValue(outcome.direction);
    // Written as a bare number, while from_json reads it with get<Date>, so Date's JSON decoding
    // must accept that number form for a round trip to work.
    json["recognizedAt"] = outcome.recognizedAt.secondsSinceReferenceDate;
    json["entryDate"] = outcome.entryDate.secondsSinceReferenceDate;
    json["exitDate"] = outcome.exitDate.secondsSinceReferenceDate;
    json["quality"] = outcome.quality;
    json["returnFraction"] = outcome.returnFraction;
    json["failedBreakout"] = outcome.failedBreakout;
}

void from_json(const Json& json, TechnicalOutcome& outcome) {
    outcome.assetID = json.at("assetID").get<std::string>();
    outcome.category = json.at("category").get<AssetClass>();
    outcome.patternID = json.at("patternID").get<std::string>();
    outcome.kind = json.at("kind").get<TechnicalPatternKind>();
    outcome.timeframe = json.at("timeframe").get<TechnicalTimeframe>();
    outcome.direction = json.at("direction").get<TechnicalDirection>();
    outcome.recognizedAt = json.at("recognizedAt").get<Date>();
    outcome.entryDate = json.at("entryDate").get<Date>();
    outcome.exitDate = json.at("exitDate").get<Date>();
    outcome.quality = json.at("quality").get<double>();
    outcome.returnFraction = json.at("returnFraction").get<double>();
    outcome.failedBreakout = json.at("failedBreakout").get<bool>();
}

} // namespace quorla
