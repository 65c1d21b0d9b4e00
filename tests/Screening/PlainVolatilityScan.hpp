/*
 * Computes rolling volatilities with VolatilityScan and ranks the latest finite value against the
 * finite values older than one window. It then walks every fifth position, counting low-volatility
 * episodes and those followed one window later by an expansion. It returns nullopt when the
 * series, the history or the last value cannot support a reading.
 */
#pragma once

// The volatility measure with its episode scan as first written: every scanned position rescans all
// earlier values (quadratic). The reference the fast scan is checked and timed against.

#include "Screening/VolatilityResult.hpp"
#include "Screening/VolatilityScan.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorla::test {

inline std::optional<VolatilityResult> plainVolatility(const std::vector<PriceBar>& bars, bool crypto, int w) {
    // A window of 2 or more and more than 4w bars are needed; with w = 20 that means at least 81
    // bars.
    if (w < 2 || bars.size() <= 4 * static_cast<std::size_t>(w)) return std::nullopt;
    const auto v = VolatilityScan::rollingVolatilities(bars, crypto, w);
    // A non-finite latest volatility gives no result, even if the history is long.
    if (!std::isfinite(v.back())) return std::nullopt;
    std::vector<double> history;
    // The last w values are left out of the history, so the latest value is ranked only against
    // values at least a window older.
    for (std::size_t i = 0; i + w < v.size(); ++i)
        if (std::isfinite(v[i])) history.push_back(v[i]);
    // At least 60 finite historical values are needed before a percentile is reported.
    if (history.size() < 60) return std::nullopt;

    int events = 0, expansions = 0;
    // u is the first position whose value w places later would fall past the end of v, so b stays
    // below u and v[b + w] stays in range.
    const int u = static_cast<int>(v.size()) - w;
    // Positions 60, 65, 70… are scanned; with u at 61 or less nothing is scanned and events stays
    // 0.
    for (int b = 60, nextAllowed = 60; u >= 61 && b < u; b += 5) {
        if (b < nextAllowed || !std::isfinite(v[b]) || !std::isfinite(v[b + w])) continue;
        std::vector<double> prior;
        // Each position rebuilds its prior set from scratch, ending w + 1 places before b; this
        // rescan is the quadratic cost.
        for (int i = 0; i <= b - w - 1; ++i)
            if (std::isfinite(v[i])) prior.push_back(v[i]);
        if (prior.size() < 60) continue;
        // An episode is a value at or below the 10th percentile of the values before it.
        if (VolatilityScan::percentile(prior, v[b]) <= 10) {
            ++events;
            // An expansion means the value one window later is at least 1.5 times the episode
            // value, with the base floored at 1e-9 so a zero value still compares; for example 0.1
            // needs 0.15 or more.
            if (v[b + w] >= 1.5 * std::max(v[b], 1e-9)) ++expansions;
            // After an episode the next one can start only 2w positions later, so with w = 20
            // positions up to b + 39 are skipped.
            nextAllowed = b + 2 * w;
        }
    }
    VolatilityResult result{v.back(), VolatilityScan::percentile(history, v.back()), history, std::nullopt, events};
    // expansionRate stays nullopt when no episode was found, which avoids dividing by zero.
    if (events > 0) result.expansionRate = double(expansions) / events;
    return result;
}

} // namespace quorla::test
