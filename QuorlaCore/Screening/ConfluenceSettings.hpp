#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <string>

namespace quorla {

// The user's confluence thresholds; a default-built value holds the defaults.
struct ConfluenceSettings {
    std::string timeframe = "Daily";
    double minimumReturn = 0.1;
    double maximumVolatilityPercentile = 10.0;
    std::int64_t minimumRankMove = 1;
    double minimumQuality = 65.0;
    bool confirmedOnly = false;
    bool includeStale = false;

    friend bool operator==(const ConfluenceSettings&, const ConfluenceSettings&) = default;
};

void to_json(Json& json, const ConfluenceSettings& settings);
// Every key is required; the defaults belong to the default constructor only.
void from_json(const Json& json, ConfluenceSettings& settings);

} // namespace quorla
