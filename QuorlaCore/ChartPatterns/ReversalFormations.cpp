/*
 * Detects double tops and bottoms from three alternating pivots, and head-and-shoulders and
 * inverse head-and-shoulders from five, in log-close space. The pivot values are sign-flipped so
 * that the outer extremes sit on top, letting one set of depth, symmetry, balance and prior-trend
 * tests cover both directions. A passing set becomes a neckline candidate with flat or sloped
 * boundaries and a quality score. It is ready radius bars after its last pivot, when that pivot
 * can first be known.
 */
#include "ChartPatterns/FormationDetectors.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::ChartPatternScanner::detail {

namespace {

// Allowed bars from first to last pivot: 12–160 on daily bars, 6–60 otherwise.
bool spanFits(std::int64_t span, TechnicalTimeframe timeframe) {
    return timeframe == TechnicalTimeframe::daily ? span >= 12 && span <= 160 : span >= 6 && span <= 60;
}

} // namespace

std::optional<Candidate> reversal(std::span<const Pivot> p, std::span<const double> y, std::int64_t radius,
                                  TechnicalTimeframe timeframe, double noise, double buffer) {
    if (p.size() != 3 && p.size() != 5) return std::nullopt;
    const Pivot& first = p.front();
    const Pivot& last = p.back();
    const std::int64_t span = last.i - first.i;
    // First and last pivots must be of the same kind, both highs for tops and both lows for
    // bottoms.
    if (first.high != last.high || !spanFits(span, timeframe)) return std::nullopt;

    // Oriented so that the extremes are on top for tops and bottoms alike.
    const double s = first.high ? 1.0 : -1.0;
    const auto z = [&](std::size_t k) { return s * p[k].y; };
    // Level the move into the formation started from.
    const std::int64_t q = std::max<std::int64_t>(0, first.i - std::max<std::int64_t>(3 * radius, span / 2));
    const double prior = s * y[q];

    Candidate candidate;
    candidate.pivots.assign(p.begin(), p.end());
    // The last pivot is confirmed only radius bars after it.
    candidate.ready = last.i + radius;
    candidate.neckline = true;
    candidate.buffer = buffer;
    double quality = 0;

    if (p.size() == 3) {
        const double depth = std::min(z(0), z(2)) - z(1);
        // Depth runs from the lower of the two extremes down to the middle pivot and must reach
        // both 2.5 × noise and 0.015.
        if (!(depth >= std::max(2.5 * noise, 0.015))) return std::nullopt;
        // The two extremes may differ by at most 30% of the depth.
        if (!(std::abs(z(0) - z(2)) <= 0.3 * depth)) return std::nullopt;
        // The rise into the formation from the prior level must be at least 35% of the depth, so
        // that there is a move to reverse.
        if (!(z(0) - prior >= 0.35 * depth)) return std::nullopt;
        // Ratio of the bars before and after the middle pivot, which must be 0.3–3.3.
        const double balance = static_cast<double>(p[1].i - p[0].i) / static_cast<double>(p[2].i - p[1].i);
        if (!(balance >= 0.3 && balance <= 3.3)) return std::nullopt;
        // Extremes differing by a tenth of the depth with balance 1 score 95 − 3.5 − 0 = 91.5.
        quality = 95 - 35 * std::abs(z(0) - z(2)) / depth - 10 * std::abs(std::log(balance));
        if (first.high) {
            candidate.kind = TechnicalPatternKind::doubleTop;
            // A double top's upper line is flat at the higher top, and its lower line is flat at
            // the trough between them.
            candidate.upper = {0, std::max(p[0].y, p[2].y)};
            candidate.lower = {0, p[1].y};
            candidate.labels = {"Top 1", "Neckline", "Top 2"};
        } else {
            candidate.kind = TechnicalPatternKind::doubleBottom;
            candidate.upper = {0, p[1].y};
            candidate.lower = {0, std::min(p[0].y, p[2].y)};
            candidate.labels = {"Bottom 1", "Neckline", "Bottom 2"};
        }
    } else {
        // Head height is measured above the average of the two troughs.
        const double head = z(2) - (z(1) + z(3)) / 2;
        if (!(head >= std::max(4 * noise, 0.025))) return std::nullopt;
        // The head must clear the higher shoulder by at least 18% of its height.
        if (!(z(2) - std::max(z(0), z(4)) >= 0.18 * head)) return std::nullopt;
        if (!(std::abs(z(0) - z(4)) <= 0.35 * head)) return std::nullopt;
        if (!(std::abs(z(1) - z(3)) <= 0.4 * head)) return std::nullopt;
        // Both shoulders must stand above the higher trough by at least 12% of the head.
        if (!(std::min(z(0), z(4)) - std::max(z(1), z(3)) >= 0.12 * head)) return std::nullopt;
        if (!(z(0) - prior >= 0.25 * head)) return std::nullopt;
        const double balance = static_cast<double>(p[2].i - p[0].i) / static_cast<double>(p[4].i - p[2].i);
        if (!(balance >= 0.4 && balance <= 2.5)) return std::nullopt;
        // The neckline passes through both troughs; the bar gap is floored at 1.
        const double slope = (p[3].y - p[1].y) / static_cast<double>(std::max<std::int64_t>(p[3].i - p[1].i, 1));
        const Line neckline{slope, p[1].y - slope * static_cast<double>(p[1].i)};
        // Shoulders differing by 0.1 of the head, with equal troughs and balance 1, score 98 − 3.5
        // = 94.5.
        quality = 98 - 35 * std::abs(z(0) - z(4)) / head - 20 * std::abs(z(1) - z(3)) / head -
                  10 * std::abs(std::log(balance));
        if (first.high) {
            candidate.kind = TechnicalPatternKind::headShoulders;
            candidate.upper = {0, p[2].y};
            candidate.lower = neckline;
        } else {
            candidate.kind = TechnicalPatternKind::inverseHeadShoulders;
            candidate.upper = neckline;
            candidate.lower = {0, p[2].y};
        }
        candidate.labels = {"Left shoulder", "Neckline", "Head", "Neckline", "Right shoulder"};
    }
    candidate.quality = std::clamp(quality, 0.0, 100.0);
    return candidate;
}

} // namespace quorla::ChartPatternScanner::detail
