#pragma once

#include "ChartPatterns/TechnicalAnchor.hpp"
#include "Support/Json.hpp"

#include <string>
#include <vector>

namespace quorla {

// One drawn line of a formation: a point per bar from its first to its last bar, ascending.
struct TechnicalBoundary {
    std::string label;
    std::vector<TechnicalAnchor> points;

    friend bool operator==(const TechnicalBoundary&, const TechnicalBoundary&) = default;
};

void to_json(Json& json, const TechnicalBoundary& boundary);
void from_json(const Json& json, TechnicalBoundary& boundary);

} // namespace quorla
