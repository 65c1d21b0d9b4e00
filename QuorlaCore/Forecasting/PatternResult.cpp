/*
 * Projections and central paths prefer the estimate when one exists. Without it,
 * requiresWeightedEstimate suppresses them. Otherwise they fall back to the equal-weight mean of
 * exactly three analogs.
 */
#include "Forecasting/PatternResult.hpp"

namespace quorla {
namespace {

// Paths are relative to the current close, so a final 1.05 is a 0.05 return.
std::optional<double> lastMinusOne(const std::vector<double>& path) {
    if (path.empty()) return std::nullopt;
    return path.back() - 1;
}

} // namespace

std::optional<double> PatternResult::projection() const {
    if (estimate) return lastMinusOne(estimate->path);
    if (requiresWeightedEstimate) return std::nullopt;
    return rawProjection();
}

std::optional<double> PatternResult::rawProjection() const {
    // The unshrunk path is the analog centre before blending with the anchor.
    if (estimate) return lastMinusOne(estimate->unshrunkPath);
    if (matches.size() != 3) return std::nullopt;
    // Returns of 0.1, −0.05 and 0.04 average to 0.03.
    return (matches[0].projectedReturn() + matches[1].projectedReturn() + matches[2].projectedReturn()) / 3;
}

std::vector<double> PatternResult::meanPath() const {
    if (estimate) return estimate->path;
    if (requiresWeightedEstimate) return {};
    return rawMeanPath();
}

std::vector<double> PatternResult::rawMeanPath() const {
    // Fewer or more than three analogs, or an empty first outcome, give no mean path.
    if (matches.size() != 3 || matches[0].forwardPath.empty()) return {};
    const std::size_t steps = matches[0].forwardPath.size();
    // The three outcomes come from one search and share a length; a shorter one leaves no mean.
    if (matches[1].forwardPath.size() < steps || matches[2].forwardPath.size() < steps) return {};
    std::vector<double> mean;
    mean.reserve(steps);
    for (std::size_t i = 0; i < steps; ++i)
        mean.push_back((matches[0].forwardPath[i] + matches[1].forwardPath[i] + matches[2].forwardPath[i]) / 3);
    return mean;
}

} // namespace quorla
