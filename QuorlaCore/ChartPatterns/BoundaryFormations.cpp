/*
 * Finds six-pivot formations whose highs and lows lie along two straight lines. fitted gives a
 * least-squares line and its worst absolute miss. boundaries checks span, width, fit and
 * containment, then classifies the pair of lines by their slopes as a triangle, wedge, flag or
 * channel. It returns one Candidate per kind, all sharing the lines, pivots and quality.
 */
#include "ChartPatterns/FormationDetectors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorla::ChartPatternScanner::detail {

// Empty input gives an infinite residual. Example: pivots (0,1),(2,3) give meanX 1, meanY 2, sxx
// 2, sxy 2, slope 1, intercept 1 and residual 0; all pivots on one index give sxy 0, so slope 0
// through meanY.
std::pair<Line, double> fitted(std::span<const Pivot> pivots) {
    if (pivots.empty()) return {Line{}, std::numeric_limits<double>::infinity()};
    const auto count = static_cast<double>(pivots.size());
    double meanX = 0;
    double meanY = 0;
    for (const Pivot& p : pivots) {
        meanX += static_cast<double>(p.i);
        meanY += p.y;
    }
    meanX /= count;
    meanY /= count;
    double sxx = 0;
    double sxy = 0;
    for (const Pivot& p : pivots) {
        const double dx = static_cast<double>(p.i) - meanX;
        sxx += dx * dx;
        sxy += dx * (p.y - meanY);
    }
    const double slope = sxy / std::max(sxx, 1e-12);
    const Line line{slope, meanY - slope * meanX};
    double residual = 0;
    for (const Pivot& p : pivots) residual = std::max(residual, std::abs(p.y - line.at(p.i)));
    return {line, residual};
}

std::vector<Candidate> boundaries(std::span<const Pivot> p, std::span<const double> y, std::int64_t radius,
                                  TechnicalTimeframe timeframe, double noise, double buffer) {
    std::vector<Candidate> found;
    // Only windows of exactly six pivots are considered.
    if (p.size() != 6) return found;
    const bool daily = timeframe == TechnicalTimeframe::daily;
    const std::int64_t t = p.front().i;
    const std::int64_t u = p.back().i;
    const std::int64_t span = u - t;
    // The allowed span is 18–150 bars on daily, 10–60 on other timeframes.
    if (daily ? span < 18 || span > 150 : span < 10 || span > 60) return found;

    std::vector<Pivot> highs;
    std::vector<Pivot> lows;
    for (const Pivot& pivot : p) (pivot.high ? highs : lows).push_back(pivot);
    // Any order is accepted as long as there are three highs and three lows.
    if (highs.size() != 3 || lows.size() != 3) return found;
    const auto [upper, upperResidual] = fitted(highs);
    const auto [lower, lowerResidual] = fitted(lows);

    const double startWidth = upper.at(t) - lower.at(t);
    // The negated form also rejects NaN; the opening width must be at least 3 × noise and at least
    // 0.02 in the log-close units the scanner supplies.
    if (!(startWidth >= std::max(3 * noise, 0.02))) return found;
    const double endWidth = upper.at(u) - lower.at(u);
    // The lines must not nearly meet: the end width must exceed 15% of the start width.
    if (!(endWidth > 0.15 * startWidth)) return found;
    if (!(std::max(upperResidual, lowerResidual) < 0.16 * startWidth)) return found;
    const double slack = 0.17 * startWidth;
    // Every bar from the first pivot to the last must stay within the lines widened by 17% of the
    // start width.
    for (std::int64_t x = t; x <= u; ++x)
        if (!(lower.at(x) - slack <= y[x] && y[x] <= upper.at(x) + slack)) return found;

    const double ratio = endWidth / startWidth;
    // Each line's change over the span, in starting widths.
    const double g = upper.slope * static_cast<double>(span) / startWidth;
    // Example: span 30, startWidth 0.1, upper slope 0 and lower slope 0.001 give g 0 and h 0.3, an
    // ascending triangle when ratio < 0.8.
    const double h = lower.slope * static_cast<double>(span) / startWidth;

    std::vector<std::pair<TechnicalPatternKind, std::optional<Pivot>>> kinds;
    // Narrowing kinds are tested in order and only the first match is kept.
    if (ratio < 0.8) {
        if (std::abs(g) <= 0.15 && h >= 0.25)
            kinds.emplace_back(TechnicalPatternKind::ascendingTriangle, std::nullopt);
        else if (std::abs(h) <= 0.15 && g <= -0.25)
            kinds.emplace_back(TechnicalPatternKind::descendingTriangle, std::nullopt);
        else if (g < -0.15 && h > 0.15)
            kinds.emplace_back(TechnicalPatternKind::symmetricalTriangle, std::nullopt);
        else if (g > 0.15 && h > g + 0.2)
            kinds.emplace_back(TechnicalPatternKind::risingWedge, std::nullopt);
        else if (h < -0.15 && g < h - 0.2)
            kinds.emplace_back(TechnicalPatternKind::fallingWedge, std::nullopt);
    }
    // Near-parallel lines tilted together by at least 0.25 start widths. Because ratio 0.75–0.8
    // also passes the test above, one window can yield both a narrowing kind and a channel or
    // flag.
    if (ratio >= 0.75 && ratio <= 1.3 && std::abs(g - h) <= 0.3 && std::abs((g + h) / 2) >= 0.25) {
        // Daily gives 20, or the span itself for spans of 18 or 19; the span check makes other
        // timeframes always 8.
        const std::int64_t poleLength =
            daily ? (span >= 20 ? 20 : std::max<std::int64_t>(span, 6)) : (span >= 8 ? 8 : std::max<std::int64_t>(span, 6));
        // Clamped at bar 0 when the window starts too early for a full pole.
        const std::int64_t q = std::max<std::int64_t>(t - poleLength, 0);
        const double move = y[t] - y[q];
        // A flag needs a short span and a prior move of at least 2.5 start widths and 0.07. That
        // move must exceed twice the channel's average drift, and the channel must tilt against
        // it: a +0.2 move with g + h negative is a bull flag.
        const bool flag = span <= (daily ? 45 : 16) && std::abs(move) >= std::max(2.5 * startWidth, 0.07) &&
                          std::abs(move) > 2 * std::abs(startWidth * (g + h) / 2) && (g + h) * move < 0;
        if (flag) {
            const bool bull = move > 0;
            kinds.emplace_back(bull ? TechnicalPatternKind::bullFlag : TechnicalPatternKind::bearFlag,
                               Pivot{q, y[q], !bull});
        } else {
            kinds.emplace_back(g + h > 0 ? TechnicalPatternKind::ascendingChannel
                                         : TechnicalPatternKind::descendingChannel,
                               std::nullopt);
        }
    }

    // Example: residuals 0.01 and 0.01 on width 0.1 give 96 − 20 = 76; the result is clamped to
    // 0–100.
    const double quality = std::clamp(96 - 100 * (upperResidual + lowerResidual) / startWidth, 0.0, 100.0);
    for (const auto& [kind, pole] : kinds) {
        Candidate candidate;
        candidate.kind = kind;
        candidate.pivots.assign(p.begin(), p.end());
        for (const Pivot& pivot : p) candidate.labels.emplace_back(pivot.high ? "Resistance" : "Support");
        candidate.upper = upper;
        candidate.lower = lower;
        // The last pivot can only be known radius bars after it.
        candidate.ready = u + radius;
        candidate.quality = quality;
        candidate.buffer = buffer;
        candidate.pole = pole;
        found.push_back(std::move(candidate));
    }
    return found;
}

} // namespace quorla::ChartPatternScanner::detail
