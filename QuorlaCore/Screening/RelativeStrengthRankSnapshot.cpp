/*
 * Serialises one day's rank table to JSON and back as an object with day, scope, period and a
 * ranks object mapping each asset id to its whole-number rank.
 */
#include "Screening/RelativeStrengthRankSnapshot.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla {

void to_json(Json& json, const RelativeStrengthRankSnapshot& snapshot) {
    json = Json{{"day", snapshot.day}, {"scope", snapshot.scope}, {"period", snapshot.period}, {"ranks", snapshot.ranks}};
}

void from_json(const Json& json, RelativeStrengthRankSnapshot& snapshot) {
    snapshot.day = json.at("day").get<std::string>();
    snapshot.scope = json.at("scope").get<std::string>();
    snapshot.period = json.at("period").get<StrengthPeriod>();
    const auto& ranks = json.at("ranks");
    if (!ranks.is_object()) throw Json::type_error::create(302, "ranks must be an object", &ranks);
    // Cleared before filling, so a snapshot read into twice keeps no ids from its earlier
    // contents.
    snapshot.ranks.clear();
    for (const auto& [symbol, rank] : ranks.items()) snapshot.ranks[symbol] = wholeNumberIn<int>(rank, "rank");
}

} // namespace quorla
