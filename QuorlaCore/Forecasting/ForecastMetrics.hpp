#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <optional>

namespace quorla {

// Error and direction statistics of one set of evaluated forecasts.
struct ForecastMetrics {
    std::int64_t n = 0;
    double maeLog = 0;
    double maeReturnPp = 0;
    std::optional<double> directionAccuracy;
    double positiveRate = 0;

    friend bool operator==(const ForecastMetrics&, const ForecastMetrics&) = default;
};

// Decoded from snake-case member names.
void from_json(const Json& json, ForecastMetrics& metrics);

} // namespace quorla
