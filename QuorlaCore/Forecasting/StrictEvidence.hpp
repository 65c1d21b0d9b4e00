#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorla {

// Measured evidence of the strict analog method for one policy ("strict-evidence.json"); only displayed.
struct StrictEvidence {
    struct Metric {
        std::int64_t n = 0;
        double balancedLoss = 0;
        double returnErrorPp = 0;
        double directionAccuracy = 0;
        double alwaysUp = 0;
        std::optional<double> rankCorrelation;
    };

    // Coverage of the calibrated band, as shares 0…1, and the mean endpoint width in percentage points.
    struct Coverage {
        double endpoint = 0;
        double pointwise = 0;
        double wholePath = 0;
        double meanEndpointWidthPp = 0;
    };

    struct Result {
        std::int64_t n = 0;
        std::int64_t eligible = 0;
        std::optional<double> coverage;
        std::optional<Metric> strict;
        std::optional<Metric> previous;
        std::optional<Metric> drift;
        std::optional<double> pairedImprovement;
        std::optional<bool> pointForecastRelease;
        std::optional<Coverage> rangeCoverage;
    };

    std::string policyKey;
    bool predictiveImprovement = false;
    // Keyed by "<look-back months>-<forecast months>", e.g. "12-3".
    std::map<std::string, Result> horizons;

    // Read once; absent when the resource is missing or does not decode.
    static const std::optional<StrictEvidence>& bundled();
    static std::optional<StrictEvidence> load();
};

void from_json(const Json& json, StrictEvidence::Metric& metric);
void from_json(const Json& json, StrictEvidence::Coverage& coverage);
void from_json(const Json& json, StrictEvidence::Result& result);
void from_json(const Json& json, StrictEvidence& evidence);

} // namespace quorla
