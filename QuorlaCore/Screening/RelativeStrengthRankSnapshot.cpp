#include "Screening/RelativeStrengthRankSnapshot.hpp"

namespace quorla {

void to_json(Json& json, const RelativeStrengthRankSnapshot& snapshot) {
    json = Json{{"day", snapshot.day}, {"scope", snapshot.scope}, {"period", snapshot.period}, {"ranks", snapshot.ranks}};
}

void from_json(const Json& json, RelativeStrengthRankSnapshot& snapshot) {
    snapshot.day = json.at("day").get<std::string>();
    snapshot.scope = json.at("scope").get<std::string>();
    snapshot.period = json.at("period").get<StrengthPeriod>();
    snapshot.ranks = json.at("ranks").get<RankTable>();
}

} // namespace quorla
