#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorla {

// Shipped statistics of the weighted method ("weighted-evidence.json").
struct WeightedEvidence {
    struct Metrics {
        std::int64_t n = 0;
        double loss = 0;
        double endpointLogMae = 0;
        double pathLogMae = 0;
        double directionAccuracy = 0;
        double alwaysUpAccuracy = 0;
    };

    // Shares of outcomes inside the calibrated band.
    struct Coverage {
        std::int64_t n = 0;
        double endpointCoverage = 0;
        double pointwiseCoverage = 0;
        double wholePathCoverage = 0;
    };

    std::map<std::string, Metrics> models;
    std::map<std::string, std::map<std::string, Metrics>> horizons;
    // Keyed by the forecast's month count in decimal.
    std::map<std::string, Coverage> intervals;

    // Read once; absent when the resource is missing or does not decode.
    static const std::optional<WeightedEvidence>& bundled();
    static std::optional<WeightedEvidence> load();
};

void from_json(const Json& json, WeightedEvidence::Metrics& metrics);
void from_json(const Json& json, WeightedEvidence::Coverage& coverage);
void from_json(const Json& json, WeightedEvidence& evidence);

} // namespace quorla
