#pragma once

#include "Support/Json.hpp"

#include <string>

namespace quorla {

// How the plain three-analog estimate combines its analogs and what it leans toward.
struct PatternPolicy {
    // "risk", "robust" or "legacy".
    std::string method = "risk";
    double analogWeight = 1;
    // "zero" or "drift".
    std::string anchor = "zero";
    std::string version = "research";

    PatternPolicy() = default;
    PatternPolicy(std::string method, double analogWeight, std::string anchor, std::string version)
        : method(std::move(method)), analogWeight(analogWeight), anchor(std::move(anchor)), version(std::move(version)) {}

    bool isAcceptable() const;

    // Loaded once from "pattern-policy.json"; the fallback (risk, 1, zero, research) when absent or invalid.
    static const PatternPolicy& current();
    // Reads the resource now (what `current` caches).
    static PatternPolicy load();

    friend bool operator==(const PatternPolicy&, const PatternPolicy&) = default;
};

void to_json(OrderedJson& json, const PatternPolicy& policy);
void from_json(const Json& json, PatternPolicy& policy);

} // namespace quorla
