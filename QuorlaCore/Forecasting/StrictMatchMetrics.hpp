#pragma once

#include "Support/Json.hpp"

namespace quorla {

// What the strict comparison measured for one accepted analog window.
struct StrictMatchMetrics {
    double correlation = 0;
    double alignedError = 0;
    double riskRatio = 0;
    double incrementCorrelation = 0;
    bool recentDirectionMatches = false;
    bool regimeMatches = false;

    friend bool operator==(const StrictMatchMetrics&, const StrictMatchMetrics&) = default;
};

void to_json(Json& json, const StrictMatchMetrics& metrics);
void from_json(const Json& json, StrictMatchMetrics& metrics);

} // namespace quorla
