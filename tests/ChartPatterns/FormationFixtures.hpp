/*
 * Builds fixture price bars. logPath draws straight lines between (bar, log close) knots, one
 * value per bar, and barsOf makes each value a PriceBar closing at its exp, spaced stepDays apart.
 */
#pragma once

#include "Store/Dates.hpp"
#include "Store/PriceBar.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace quorla::test {

// A log-close path through (bar index, log close) knots, straight between them, one bar every `stepDays` days.
inline std::vector<double> logPath(const std::vector<std::pair<int, double>>& knots) {
    std::vector<double> y;
    // Each segment fills bars i0 up to but not including i1, and the last knot is added once, so
    // {{0,0},{2,1}} gives 0, 0.5, 1.
    for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
        const auto [i0, y0] = knots[k];
        const auto [i1, y1] = knots[k + 1];
        for (int i = i0; i < i1; ++i) y.push_back(y0 + (y1 - y0) * (i - i0) / (i1 - i0));
    }
    y.push_back(knots.back().second);
    return y;
}

inline std::vector<PriceBar> barsOf(const std::vector<double>& y, int stepDays = 1,
                                    Date first = *Dates::parse("2020-01-06")) {
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < y.size(); ++i)
        bars.push_back({first.addingSeconds(static_cast<double>(i) * stepDays * Dates::kSecondsPerDay), std::exp(y[i])});
    return bars;
}

} // namespace quorla::test
