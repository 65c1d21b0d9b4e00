#pragma once

#include <optional>
#include <vector>

namespace quorla {

// Volatility compression of one asset: the latest annualised realized volatility against its own past.
struct VolatilityResult {
    double current = 0;
    // Mid-rank percentile of `current` within `history`, 0 to 100.
    double percentile = 0;
    // Rolling volatilities, oldest first, without the windows that overlap the current one; at least 60.
    std::vector<double> history;
    // Share of past compression episodes followed by an expansion; absent exactly when `events` is 0.
    std::optional<double> expansionRate;
    int events = 0;
};

} // namespace quorla
