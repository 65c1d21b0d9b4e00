/*
 * Gates analog windows with three tiers of thresholds, each stricter than the one before.
 * `accepts` checks validity, finiteness, asset family, regime and recent direction, then the
 * tier's ranges for correlation, risk ratio, aligned error and increment correlation. `key` names
 * a policy so a calibration can be matched to it. `research` lists twelve candidate policies.
 * `current` caches `load`, which decodes "strict-policy.json" and drops invalid or disabled
 * policies.
 */
#include "Forecasting/StrictPatternPolicy.hpp"

#include "Forecasting/ResourceDecoding.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorla {
namespace {

struct TierLimits {
    double correlationFloor;
    double riskLimit;
    double errorLimit;
    double incrementFloor;
};

// Rows are tiers 0, 1 and 2. Each higher tier raises the correlation and increment floors and
// lowers the risk and error limits.
constexpr std::array<TierLimits, 3> kTiers{{
    {0.9, 1.75, 0.85, 0.25},
    {0.95, 1.5, 0.6, 0.4},
    {0.975, 1.25, 0.4, 0.5},
}};

// Clamping keeps the array index in range even for an invalid tier; accepts checks isValid before
// relying on it.
const TierLimits& limits(std::int64_t tier) { return kTiers[static_cast<std::size_t>(std::clamp<std::int64_t>(tier, 0, 2))]; }

bool isKnownTier(std::int64_t tier) { return tier >= 0 && tier <= 2; }

bool isUnitWeight(double weight) { return std::isfinite(weight) && weight >= 0 && weight <= 1; }

// Stocks and indexes count as one family for the sameFamily rule.
bool isEquityFamily(AssetClass category) { return category == AssetClass::stocks || category == AssetClass::indexes; }

bool isFinite(const StrictMatchMetrics& m) {
    return std::isfinite(m.correlation) && std::isfinite(m.alignedError) && std::isfinite(m.riskRatio) &&
           std::isfinite(m.incrementCorrelation);
}

} // namespace

std::string StrictPatternPolicy::key() const {
    // Example: tier 1, sameFamily true, requireRegime false gives "t1-f1-r0". The analog weight is
    // not part of the key.
    return "t" + std::to_string(tier) + "-f" + (sameFamily ? "1" : "0") + "-r" + (requireRegime ? "1" : "0");
}

double StrictPatternPolicy::correlationFloor() const { return limits(tier).correlationFloor; }
double StrictPatternPolicy::riskLimit() const { return limits(tier).riskLimit; }
double StrictPatternPolicy::errorLimit() const { return limits(tier).errorLimit; }
double StrictPatternPolicy::incrementFloor() const { return limits(tier).incrementFloor; }

bool StrictPatternPolicy::isValid() const { return isKnownTier(tier) && isUnitWeight(analogWeight); }

bool StrictPatternPolicy::accepts(const StrictMatchMetrics& metrics, AssetClass source, AssetClass target) const {
    if (!isValid() || !isFinite(metrics)) return false;
    // With sameFamily set, classes must match, or both must be equity classes.
    if (sameFamily && source != target && !(isEquityFamily(source) && isEquityFamily(target))) return false;
    if (requireRegime && !metrics.regimeMatches) return false;
    if (!metrics.recentDirectionMatches) return false;
    const auto& tierLimits = limits(tier);
    // Example at tier 1: correlation 0.96, risk ratio 1.4, error 0.5 and increment 0.45 pass; a
    // risk ratio of 1.6 fails. A risk ratio below 1 always fails.
    if (metrics.correlation > 1 || metrics.correlation < tierLimits.correlationFloor) return false;
    if (metrics.riskRatio < 1 || metrics.riskRatio > tierLimits.riskLimit) return false;
    if (metrics.alignedError < 0 || metrics.alignedError > tierLimits.errorLimit) return false;
    return metrics.incrementCorrelation >= tierLimits.incrementFloor && metrics.incrementCorrelation <= 1;
}

const std::vector<StrictPatternPolicy>& StrictPatternPolicy::research() {
    // Built once; the order runs tier, then family, then regime, so the list starts with t0-f0-r0
    // and ends with t2-f1-r1. All twelve have enabled false.
    static const std::vector<StrictPatternPolicy> policies = [] {
        std::vector<StrictPatternPolicy> list;
        for (const std::int64_t tier : {0, 1, 2})
            for (const bool sameFamily : {false, true})
                for (const bool requireRegime : {false, true}) list.emplace_back(tier, sameFamily, requireRegime, 0.25);
        return list;
    }();
    return policies;
}

const std::optional<StrictPatternPolicy>& StrictPatternPolicy::current() {
    // Read on first use only; later changes to the resource are not seen.
    static const std::optional<StrictPatternPolicy> policy = load();
    return policy;
}

std::optional<StrictPatternPolicy> StrictPatternPolicy::load() {
    auto policy = decodeResource<StrictPatternPolicy>("strict-policy.json");
    if (!policy || !policy->isValid() || !policy->enabled) return std::nullopt;
    return policy;
}

void to_json(Json& json, const StrictPatternPolicy& policy) {
    json = Json::object();
    json["tier"] = policy.tier;
    json["sameFamily"] = policy.sameFamily;
    json["requireRegime"] = policy.requireRegime;
    json["analogWeight"] = policy.analogWeight;
    json["enabled"] = policy.enabled;
    json["predictiveImprovement"] = policy.predictiveImprovement;
    json["version"] = policy.version;
}

void from_json(const Json& json, StrictPatternPolicy& policy) {
    // Every key is required; tier goes through integerValue rather than a plain get.
    policy.tier = integerValue(json.at("tier"));
    policy.sameFamily = json.at("sameFamily").get<bool>();
    policy.requireRegime = json.at("requireRegime").get<bool>();
    policy.analogWeight = json.at("analogWeight").get<double>();
    policy.enabled = json.at("enabled").get<bool>();
    policy.predictiveImprovement = json.at("predictiveImprovement").get<bool>();
    policy.version = json.at("version").get<std::string>();
}

} // namespace quorla
