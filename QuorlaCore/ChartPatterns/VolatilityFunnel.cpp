/*
 * Detects a seven-pivot funnel shape (low, high, higher low, higher high, pullback low, lower
 * high, retracement low) and turns it into a chart Candidate. Pivot values are handled as log
 * prices: std::exp turns them into prices for the retracement, and std::log turns retracement
 * prices back into guide levels. The checks run from cheapest to costliest and stop at the first
 * failure: pivot count, span, pivot ordering, height, rail slopes, funnel widening, retracement
 * depth, down-slope, then bar-by-bar rail checks over `y`. A match carries a downtrend trigger
 * line, a flat invalidation line at the last low, and guide lines for drawing.
 */
#include "ChartPatterns/FormationDetectors.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::ChartPatternScanner::detail {

namespace {

Line lineThrough(const Pivot& pivot, double slope) {
    // The intercept makes slope × i + intercept equal pivot.y at the pivot's own index.
    return {slope, pivot.y - slope * static_cast<double>(pivot.i)};
}

double slopeBetween(const Pivot& from, const Pivot& to) {
    // A gap of zero or fewer bars counts as one bar, so the division is never by zero.
    return (to.y - from.y) / static_cast<double>(std::max<std::int64_t>(to.i - from.i, 1));
}

} // namespace

std::optional<Candidate> volatilityFunnel(std::span<const Pivot> p, std::span<const double> y, std::int64_t radius,
                                          TechnicalTimeframe timeframe, double buffer) {
    // The seven pivots must alternate starting with a low, so an input whose first pivot is a high
    // is rejected at once.
    if (p.size() != 7 || p[0].high) return std::nullopt;
    const Pivot& l0 = p[0];
    const Pivot& h1 = p[1];
    const Pivot& l2 = p[2];
    const Pivot& h3 = p[3];
    const Pivot& l4 = p[4];
    const Pivot& h5 = p[5];
    const Pivot& l6 = p[6];
    const std::int64_t span = l6.i - l0.i;
    // Daily charts accept spans of 28 to 320 bars, and other timeframes accept 14 to 130. For
    // example, a 20-bar span passes only on a non-daily chart.
    if (timeframe == TechnicalTimeframe::daily ? span < 28 || span > 320 : span < 14 || span > 130) return std::nullopt;
    // Rising lows, a widening top, a lower high after it, and a pullback low between L2 and L4.
    if (!(l0.y < l2.y && h1.y < h3.y && h5.y < h3.y && l6.y < l4.y && l2.y < l6.y)) return std::nullopt;
    const double height = h3.y - l0.y;
    if (!(height >= 0.08)) return std::nullopt;

    const double lowerSlope = slopeBetween(l0, l2);
    const double upperSlope = slopeBetween(h1, h3);
    if (!(0 < lowerSlope && lowerSlope < upperSlope)) return std::nullopt;
    const Line lowerRail = lineThrough(l0, lowerSlope);
    const Line upperRail = lineThrough(h1, upperSlope);
    const auto width = [&](std::int64_t x) { return upperRail.at(x) - lowerRail.at(x); };
    // The funnel must open visibly. For example, a width of 0.02 at H1 needs at least 0.024 at H3.
    if (!(width(h1.i) >= 0.012 && 1.2 * width(h1.i) <= width(h3.i))) return std::nullopt;

    const double low = std::exp(l0.y);
    const double high = std::exp(h3.y);
    // The retracement is measured in prices, not logs. For example, a low of 100, a high of 200
    // and a last low of 130 give (200 − 130) / 100 = 0.7.
    const double retracement = (high - std::exp(l6.y)) / (high - low);
    if (!(0 < retracement && retracement < 1)) return std::nullopt;

    const double downSlope = slopeBetween(h3, h5);
    if (!(downSlope < 0)) return std::nullopt;
    const Line downtrend = lineThrough(h3, downSlope);

    // For example, buffer 0.005 and height 0.2 give max(0.01, 0.008) = 0.01.
    const double tolerance = std::max(2 * buffer, 0.04 * height);
    for (std::int64_t x = l0.i; x <= h3.i; ++x)
        if (!(y[x] >= lowerRail.at(x) - tolerance)) return std::nullopt;
    for (std::int64_t x = h3.i; x <= l6.i; ++x)
        if (!(y[x] <= downtrend.at(x) + tolerance)) return std::nullopt;
    // L6 may fall below the rising rail by at most 12% of the height.
    if (!(l6.y >= lowerRail.at(l6.i) - 0.12 * height)) return std::nullopt;

    Candidate candidate;
    candidate.kind = TechnicalPatternKind::orvanelVolatilityFunnel;
    candidate.pivots.assign(p.begin(), p.end());
    candidate.labels = {"Funnel low", "High 1", "Higher low", "Funnel high", "Pullback", "Lower high", "Retracement"};
    candidate.upper = downtrend;
    candidate.lower = {0, l6.y};
    candidate.ready = l6.i + radius;
    // Best in the middle of a 66–75% retracement.
    candidate.quality = std::clamp(95 - 70 * std::abs(retracement - 0.705), 0.0, 100.0);
    candidate.buffer = buffer;
    candidate.upperLabel = "Downtrend trigger";
    candidate.lowerLabel = "Invalidation";
    candidate.protectInvalidation = true;
    candidate.guides = {
        {upperRail, h1.i, h3.i, "Widening upper rail"},
        {lowerRail, l0.i, l6.i, "Rising lower rail"},
        {{0, std::log(high - 0.66 * (high - low))}, h3.i, candidate.ready, "66% retracement"},
        {{0, std::log(high - 0.75 * (high - low))}, h3.i, candidate.ready, "75% retracement"},
    };
    return candidate;
}

} // namespace quorla::ChartPatternScanner::detail
