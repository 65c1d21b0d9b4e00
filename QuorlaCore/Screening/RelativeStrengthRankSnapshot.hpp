#pragma once

#include "Store/StrengthPeriod.hpp"
#include "Support/Json.hpp"

#include <string>
#include <unordered_map>

namespace quorla {

// Asset id → rank, 1 being the strongest; numbers are consecutive positions, never shared.
using RankTable = std::unordered_map<std::string, int>;

// One day's relative-strength rank table for one scope and strength period.
struct RelativeStrengthRankSnapshot {
    std::string day; // yyyy-MM-dd (UTC)
    std::string scope;
    StrengthPeriod period = StrengthPeriod::day;
    RankTable ranks;

    friend bool operator==(const RelativeStrengthRankSnapshot&, const RelativeStrengthRankSnapshot&) = default;
};

void to_json(Json& json, const RelativeStrengthRankSnapshot& snapshot);
void from_json(const Json& json, RelativeStrengthRankSnapshot& snapshot);

} // namespace quorla
