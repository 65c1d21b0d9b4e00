/*
 * Writes and reads an anchor as a JSON object with date, price and label keys; reading looks each
 * key up with at.
 */
#include "ChartPatterns/TechnicalAnchor.hpp"

namespace quorla {

void to_json(Json& json, const TechnicalAnchor& anchor) {
    json = Json{{"date", anchor.date}, {"price", anchor.price}, {"label", anchor.label}};
}

void from_json(const Json& json, TechnicalAnchor& anchor) {
    anchor.date = json.at("date").get<Date>();
    anchor.price = json.at("price").get<double>();
    anchor.label = json.at("label").get<std::string>();
}

} // namespace quorla
