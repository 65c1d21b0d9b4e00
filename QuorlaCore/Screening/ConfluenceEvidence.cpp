/*
 * Converts one source verdict to and from a JSON object with the keys source, stance and detail.
 * Reading throws if any key is missing.
 */
#include "Screening/ConfluenceEvidence.hpp"

namespace quorla {

void to_json(Json& json, const ConfluenceEvidence& evidence) {
    json = Json{{"source", evidence.source}, {"stance", evidence.stance}, {"detail", evidence.detail}};
}

void from_json(const Json& json, ConfluenceEvidence& evidence) {
    evidence.source = json.at("source").get<std::string>();
    evidence.stance = json.at("stance").get<ConfluenceStance>();
    evidence.detail = json.at("detail").get<std::string>();
}

} // namespace quorla
