/*
 * Reduces a chart pattern to its raw texts and quality, and converts that form to and from JSON.
 */
#include "Screening/ConfluenceFormation.hpp"

#include "ChartPatterns/TechnicalPattern.hpp"

namespace quorla {

// Each enum is stored as its `rawValue` text, so later comparisons are against those exact
// strings. Quality is copied unchanged.
ConfluenceFormation::ConfluenceFormation(const TechnicalPattern& pattern)
    : name(rawValue(pattern.kind)), timeframe(rawValue(pattern.timeframe)), direction(rawValue(pattern.direction)),
      status(rawValue(pattern.status)), quality(pattern.quality) {}

void to_json(Json& json, const ConfluenceFormation& formation) {
    json = Json{{"name", formation.name},
                {"timeframe", formation.timeframe},
                {"direction", formation.direction},
                {"status", formation.status},
                {"quality", formation.quality}};
}

// All five keys are required; a missing key throws from `at`, and the fields already assigned keep
// their new values.
void from_json(const Json& json, ConfluenceFormation& formation) {
    formation.name = json.at("name").get<std::string>();
    formation.timeframe = json.at("timeframe").get<std::string>();
    formation.direction = json.at("direction").get<std::string>();
    formation.status = json.at("status").get<std::string>();
    formation.quality = json.at("quality").get<double>();
}

} // namespace quorla
