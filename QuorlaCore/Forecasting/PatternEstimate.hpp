#pragma once

#include "Support/ClosedRange.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// A projected path, relative to the current close, with its scenario band.
struct PatternEstimate {
    std::vector<double> path;
    std::vector<double> unshrunkPath;
    double analogWeight = 0;
    std::string label;
    std::int64_t agreement = 0;
    std::vector<std::vector<double>> peerPaths;
    std::vector<double> lowerPath;
    std::vector<double> upperPath;
    std::optional<ClosedRange> endpointRange;
};

} // namespace quorla
