#pragma once

#include "Support/Json.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorla {

// How the weighted analog method keeps, weighs, scales and combines its analogs.
struct WeightedPatternPolicy {
    std::int64_t count = 0;
    std::string kernel;
    double ratio = 1;
    bool riskScaling = false;
    std::string aggregation;
    double analogWeight = 0;
    std::string version;

    bool isValid() const;
    // Normalised weights of the analogs, nearest first; empty when the distances cannot be weighted.
    std::vector<double> weights(std::span<const double> distances) const;

    // Loaded once from "weighted-policy.json"; absent unless a valid policy is found.
    static const std::optional<WeightedPatternPolicy>& current();
    // Reads the resource now (what `current` caches).
    static std::optional<WeightedPatternPolicy> load();

    friend bool operator==(const WeightedPatternPolicy&, const WeightedPatternPolicy&) = default;
};

// Finite, not negative and not decreasing: distances a closeness kernel can weigh.
bool areWeighableDistances(std::span<const double> distances);
// exp(−logRatio × (d − first) / span) normalised, so the nearest weighs e^logRatio times the farthest;
// all equal when the distances lie within 1e-12. Expects weighable, non-empty distances.
std::vector<double> distanceKernelWeights(std::span<const double> distances, double logRatio);
// Each value divided by their sum, added in order.
std::vector<double> normalizedWeights(std::vector<double> raw);

void to_json(OrderedJson& json, const WeightedPatternPolicy& policy);
void from_json(const Json& json, WeightedPatternPolicy& policy);

} // namespace quorla
