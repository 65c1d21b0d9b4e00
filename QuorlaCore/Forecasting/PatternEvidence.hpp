#pragma once

#include "Forecasting/ForecastMetrics.hpp"
#include "Store/Horizon.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorla {

// Shipped accuracy statistics of the plain analog forecast ("pattern-evidence.json").
struct PatternEvidence {
    std::int64_t valid = 0;
    std::int64_t attempted = 0;
    std::map<std::string, ForecastMetrics> overall;
    // Keyed by "<look-back months>-<forecast months>", e.g. "12-3".
    std::map<std::string, std::map<std::string, ForecastMetrics>> byPair;

    std::optional<std::map<std::string, ForecastMetrics>> metrics(Horizon lookback, Horizon forecast) const;

    // Read once; absent when the resource is missing or does not decode.
    static const std::optional<PatternEvidence>& bundled();
    static std::optional<PatternEvidence> load();
};

void from_json(const Json& json, PatternEvidence& evidence);

} // namespace quorla
