#pragma once

#include "Screening/VolatilityResult.hpp"
#include "Store/PriceBar.hpp"
#include "Support/Cancellation.hpp"

#include <optional>
#include <vector>

namespace quorla::VolatilityScan {

inline constexpr double kTieTolerance = 1e-12;

// The pieces of the volatility measure, apart so the episode scan can be checked against a plain one.

// Annualised sample deviations of every run of `window` daily log returns, oldest first; NaN where a
// run holds a missing return.
std::vector<double> rollingVolatilities(const std::vector<PriceBar>& bars, bool crypto, int window);

// Mid-rank percentile of x among values: below x by more than the tolerance counts whole, within it half.
double percentile(const std::vector<double>& values, double x);

struct Episodes {
    int events = 0;
    int expansions = 0;
};

// Past compression episodes of the rolling values, with each test against the finite earlier values
// answered from a Fenwick tree filled as the scan moves on: O(n log n) instead of a rescan per position.
// Absent when cancelled.
std::optional<Episodes> compressionEpisodes(const std::vector<double>& rolling, int window, CancellationToken token);

} // namespace quorla::VolatilityScan
