#pragma once

#include "Forecasting/StrictMatchMetrics.hpp"
#include "Store/AssetClass.hpp"
#include "Support/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// Which analogs the strict method accepts, and how much its scenario leans on them.
struct StrictPatternPolicy {
    std::int64_t tier = 0;
    bool sameFamily = false;
    bool requireRegime = false;
    double analogWeight = 0;
    bool enabled = false;
    bool predictiveImprovement = false;
    std::string version = "1.9.0";

    StrictPatternPolicy() = default;
    StrictPatternPolicy(std::int64_t tier, bool sameFamily, bool requireRegime, double analogWeight)
        : tier(tier), sameFamily(sameFamily), requireRegime(requireRegime), analogWeight(analogWeight) {}

    // "t<tier>-f<0|1>-r<0|1>": names the policy to its calibration and in exports.
    std::string key() const;

    // Thresholds of the tier, read with the tier clamped to 0…2.
    double correlationFloor() const;
    double riskLimit() const;
    double errorLimit() const;
    double incrementFloor() const;

    // Tier 0, 1 or 2 and an analog weight within 0…1; `enabled` is not looked at.
    bool isValid() const;

    bool accepts(const StrictMatchMetrics& metrics, AssetClass source, AssetClass target) const;

    // The twelve research policies: tiers 0–2 × sameFamily × requireRegime, analog weight 0.25.
    static const std::vector<StrictPatternPolicy>& research();

    // The policy in force ("strict-policy.json"), read once; absent switches the strict method off.
    static const std::optional<StrictPatternPolicy>& current();
    // Reads the resource now, under the same rules as `current`.
    static std::optional<StrictPatternPolicy> load();

    friend bool operator==(const StrictPatternPolicy&, const StrictPatternPolicy&) = default;
};

void to_json(Json& json, const StrictPatternPolicy& policy);
void from_json(const Json& json, StrictPatternPolicy& policy);

} // namespace quorla
