/*
 * Loads the three-analog policy from a bundled resource and caches it in current. A policy failing
 * isAcceptable is replaced by the defaults. to_json and from_json use the same four keys, and
 * from_json reads them exactly as written, without camel-case normalisation.
 */
#include "Forecasting/PatternPolicy.hpp"

#include "Forecasting/ResourceDecoding.hpp"

namespace quorla {

bool PatternPolicy::isAcceptable() const {
    // A NaN analogWeight fails both comparisons and is rejected.
    return (method == "risk" || method == "robust" || method == "legacy") && analogWeight >= 0 && analogWeight <= 1 &&
           (anchor == "zero" || anchor == "drift");
}

const PatternPolicy& PatternPolicy::current() {
    static const PatternPolicy policy = load();
    return policy;
}

PatternPolicy PatternPolicy::load() {
    const auto policy = decodeResource<PatternPolicy>("pattern-policy.json");
    // A decoded but unacceptable policy is discarded whole rather than partly kept.
    if (policy && policy->isAcceptable()) return *policy;
    return PatternPolicy();
}

void to_json(OrderedJson& json, const PatternPolicy& policy) {
    json = OrderedJson::object();
    json["method"] = policy.method;
    json["analogWeight"] = policy.analogWeight;
    json["anchor"] = policy.anchor;
    json["version"] = policy.version;
}

void from_json(const Json& json, PatternPolicy& policy) {
    policy.method = json.at("method").get<std::string>();
    policy.analogWeight = json.at("analogWeight").get<double>();
    policy.anchor = json.at("anchor").get<std::string>();
    policy.version = json.at("version").get<std::string>();
}

} // namespace quorla
