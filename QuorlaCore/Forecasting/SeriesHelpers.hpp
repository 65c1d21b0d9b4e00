#pragma once

#include "Store/PriceBar.hpp"
#include "Support/Date.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorla::ScreeningEngine {

// The longest gap between two bars that a window may span: ten days.
inline constexpr double kLargestGap = 864'000;

// A close an analog window can be built on.
inline bool isGoodClose(double close) { return close > 0 && std::isfinite(close); }

// Position of the last bar dated on or before `onOrBefore`; none when every bar is later.
std::optional<std::int64_t> index(Date onOrBefore, std::span<const PriceBar> bars);

// `count` closes relative to the close at `start`, sampled at equally spaced instants from the date of
// `start` to the date of `end`; an instant between bars takes the earlier bar's close.
std::vector<double> path(std::span<const PriceBar> bars, std::int64_t start, std::int64_t end, std::int64_t count);

// Z-scores of the natural logarithms, with the population deviation floored at 1e-6.
std::vector<double> standardized(std::span<const double> values);

// The same two into caller-owned buffers (one per analog window, without allocating). `out` sets the count.
void fillPath(std::span<const PriceBar> bars, std::int64_t start, std::int64_t end, std::span<double> out);
// Returns the population deviation of the logarithms before the floor.
double fillStandardized(std::span<const double> values, std::span<double> out);

} // namespace quorla::ScreeningEngine
