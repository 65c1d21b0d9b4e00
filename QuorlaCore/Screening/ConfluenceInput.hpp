/*
 * Declares the per-asset input of the confluence evaluation and its JSON conversions.
 */
#pragma once

#include "Screening/ConfluenceFormation.hpp"
#include "Support/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// Everything the confluence evaluation needs about one asset.
struct ConfluenceInput {
    std::string id;
    bool stale = false;
    // These fields are optional rather than defaulted to zero, so a missing value can be told
    // apart from a real 0.
    std::optional<double> forecastReturn;
    std::int64_t matches = 0;
    std::optional<double> volatilityPercentile;
    std::optional<std::int64_t> rankDelta;
    std::vector<ConfluenceFormation> formations;
};

void to_json(Json& json, const ConfluenceInput& input);
void from_json(const Json& json, ConfluenceInput& input);

} // namespace quorla
