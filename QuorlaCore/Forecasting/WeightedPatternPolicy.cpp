/*
 * Checks the weighted analog policy, turns nearest-first analog distances into normalised weights,
 * and loads the policy once from a bundled JSON resource. `weights` first rejects a bad policy or
 * bad distances. It then takes the distance kernel or builds rank or equal raw weights, and both
 * paths finish in `normalizedWeights`.
 */
#include "Forecasting/WeightedPatternPolicy.hpp"

#include "Forecasting/ResourceDecoding.hpp"

#include <cmath>

namespace quorla {

bool WeightedPatternPolicy::isValid() const {
    const bool knownCount = count == 3 || count == 5 || count == 10 || count == 20;
    const bool knownKernel = kernel == "equal" || kernel == "rank" || kernel == "distance";
    const bool knownAggregation = aggregation == "arithmetic" || aggregation == "geometric" || aggregation == "median";
    // A ratio of at least 1 keeps the nearest analog at least as heavy as the farthest; a NaN
    // ratio fails `isfinite`.
    return knownCount && knownKernel && knownAggregation && std::isfinite(ratio) && ratio >= 1 && analogWeight >= 0 &&
           analogWeight <= 1;
}

std::vector<double> WeightedPatternPolicy::weights(std::span<const double> distances) const {
    // The number of distances must equal `count` exactly; a mismatch gives empty weights rather
    // than a truncated set.
    if (!isValid() || static_cast<std::int64_t>(distances.size()) != count || !areWeighableDistances(distances))
        return {};
    if (kernel == "distance") return distanceKernelWeights(distances, std::log(ratio));
    std::vector<double> raw;
    raw.reserve(distances.size());
    // Rank kernel: the analog at rank k weighs ratio^(−k/(count−1)), so the first weighs 1 and the
    // last 1/ratio. Example: count 3 and ratio 4 give 1, 0.5 and 0.25, which normalise to 0.571,
    // 0.286 and 0.143. The equal kernel gives 1/count each. `count − 1` is at least 2 because
    // `isValid` allows only 3, 5, 10 or 20.
    for (std::int64_t k = 0; k < count; ++k)
        raw.push_back(kernel == "rank" ? std::exp(-std::log(ratio) * static_cast<double>(k) /
                                                  static_cast<double>(count - 1))
                                       : 1.0);
    return normalizedWeights(std::move(raw));
}

bool areWeighableDistances(std::span<const double> distances) {
    for (std::size_t i = 0; i < distances.size(); ++i) {
        if (!std::isfinite(distances[i]) || distances[i] < 0) return false;
        // Equal neighbours pass, so tied distances are allowed.
        if (i > 0 && !(distances[i - 1] <= distances[i])) return false;
    }
    return true;
}

std::vector<double> distanceKernelWeights(std::span<const double> distances, double logRatio) {
    const double first = distances.front();
    const double span = distances.back() - first;
    std::vector<double> raw;
    raw.reserve(distances.size());
    for (const double distance : distances)
        raw.push_back(span > 1e-12 ? std::exp((distance - first) * -logRatio / span) : 1.0);
    return normalizedWeights(std::move(raw));
}

std::vector<double> normalizedWeights(std::vector<double> raw) {
    double sum = 0;
    for (const double weight : raw) sum += weight;
    // Both kernels produce raw weights of 1 or a positive exponential, so the sum is positive for
    // non-empty input.
    for (double& weight : raw) weight /= sum;
    return raw;
}

const std::optional<WeightedPatternPolicy>& WeightedPatternPolicy::current() {
    // The function-local static is initialised once, on first call, so the resource is read at
    // most once per process.
    static const auto policy = load();
    return policy;
}

std::optional<WeightedPatternPolicy> WeightedPatternPolicy::load() {
    auto policy = decodeResource<WeightedPatternPolicy>("weighted-policy.json");
    // A policy that decodes but fails `isValid` is treated as absent, the same as a decode
    // failure.
    if (policy && !policy->isValid()) return std::nullopt;
    return policy;
}

void to_json(OrderedJson& json, const WeightedPatternPolicy& policy) {
    json = OrderedJson::object();
    json["count"] = policy.count;
    json["kernel"] = policy.kernel;
    json["ratio"] = policy.ratio;
    json["riskScaling"] = policy.riskScaling;
    json["aggregation"] = policy.aggregation;
    json["analogWeight"] = policy.analogWeight;
    json["version"] = policy.version;
}

// Every key is required, and `at` throws on a missing one.
void from_json(const Json& json, WeightedPatternPolicy& policy) {
    policy.count = integerValue(json.at("count"));
    policy.kernel = json.at("kernel").get<std::string>();
    policy.ratio = json.at("ratio").get<double>();
    policy.riskScaling = json.at("riskScaling").get<bool>();
    policy.aggregation = json.at("aggregation").get<std::string>();
    policy.analogWeight = json.at("analogWeight").get<double>();
    policy.version = json.at("version").get<std::string>();
}

} // namespace quorla
