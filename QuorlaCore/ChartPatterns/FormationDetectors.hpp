#pragma once

#include "ChartPatterns/FormationCandidate.hpp"
#include "ChartPatterns/TechnicalPattern.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Store/PriceBar.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// The scanner's private steps, exposed here so that tests can pin each one down. `y` is always the window's
// series of natural-log closes.
namespace quorla::ChartPatternScanner::detail {

inline constexpr double kPivotProminence = 0.006;

// The swing high or low at index i with `radius` values on each side, if any.
std::optional<Pivot> swingAt(std::span<const double> y, std::int64_t i, std::int64_t radius);
// Adds a found swing to an alternating pivot list, keeping the more extreme of two alike and dropping moves
// smaller than `prominence`.
void appendPivot(std::vector<Pivot>& list, const Pivot& pivot, double prominence);
std::vector<Pivot> pivots(std::span<const double> y, std::int64_t radius, double prominence);

struct LocalNoise {
    double noise = 0;
    double buffer = 0;
};
// Median absolute log change over the 31 changes up to bar f (f ≥ 1), and the breakout buffer it sets.
LocalNoise localNoise(std::span<const double> y, std::int64_t f);

std::optional<Candidate> reversal(std::span<const Pivot> pivots, std::span<const double> y, std::int64_t radius,
                                  TechnicalTimeframe timeframe, double noise, double buffer);
// Least-squares line through the pivots and its largest absolute residual.
std::pair<Line, double> fitted(std::span<const Pivot> pivots);
std::vector<Candidate> boundaries(std::span<const Pivot> pivots, std::span<const double> y, std::int64_t radius,
                                  TechnicalTimeframe timeframe, double noise, double buffer);
std::optional<Candidate> volatilityFunnel(std::span<const Pivot> pivots, std::span<const double> y,
                                          std::int64_t radius, TechnicalTimeframe timeframe, double buffer);

std::optional<Candidate> gartley(std::span<const Pivot> pivots, std::int64_t radius, TechnicalTimeframe timeframe,
                                 double buffer);
// Walks the closes as they arrived and completes each X–A–B–C at the first bar that fits, never again.
std::vector<Candidate> completedGartleys(std::span<const double> y, std::int64_t radius,
                                         TechnicalTimeframe timeframe);

// Follows the bars after `ready` to confirmation, failure or neither; nothing when the candidate is discarded.
std::optional<TechnicalPattern> resolve(const Candidate& candidate, std::string_view assetID,
                                        std::span<const PriceBar> bars, std::span<const double> y,
                                        TechnicalTimeframe timeframe);

} // namespace quorla::ChartPatternScanner::detail
