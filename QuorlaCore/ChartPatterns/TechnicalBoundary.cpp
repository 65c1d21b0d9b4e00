/*
 * Writes and reads a boundary as a JSON object holding its label and an array of anchor points,
 * each converted by the anchor's own functions.
 */
#include "ChartPatterns/TechnicalBoundary.hpp"

namespace quorla {

void to_json(Json& json, const TechnicalBoundary& boundary) {
    json = Json{{"label", boundary.label}, {"points", boundary.points}};
}

void from_json(const Json& json, TechnicalBoundary& boundary) {
    boundary.label = json.at("label").get<std::string>();
    boundary.points = json.at("points").get<std::vector<TechnicalAnchor>>();
}

} // namespace quorla
