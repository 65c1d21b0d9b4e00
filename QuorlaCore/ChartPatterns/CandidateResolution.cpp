/*
 * Turns a candidate into a finished TechnicalPattern by walking the bars from its ready bar. The
 * pattern stays forming until a close leaves the lines by more than the buffer. It then becomes
 * confirmed, or failed when the break runs against a fixed direction, and a confirmed pattern can
 * still fail by giving back the breakout or crossing the invalidation line. Forming patterns past
 * an age limit are dropped. The result gets an id from asset, timeframe, kind and pivot dates, and
 * its log-space lines, anchors and levels are turned back into prices with exp.
 */
#include "ChartPatterns/ChartPatternScanner.hpp"
#include "ChartPatterns/FormationDetectors.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorla::ChartPatternScanner::detail {

namespace {

// Whole seconds since 1970, truncated toward zero.
std::string wholeUnixSeconds(Date date) {
    // Truncation is toward zero, so −1.5 seconds becomes "-1".
    return std::to_string(static_cast<std::int64_t>(std::trunc(date.unixSeconds())));
}

// One point per bar from `from` through `to` inclusive, none when to < from, each priced at exp of
// the line.
TechnicalBoundary drawnLine(std::string label, const Line& line, std::span<const PriceBar> bars, std::int64_t from,
                            std::int64_t to) {
    TechnicalBoundary boundary{std::move(label), {}};
    if (to >= from) boundary.points.reserve(static_cast<std::size_t>(to - from + 1));
    for (std::int64_t x = from; x <= to; ++x) boundary.points.push_back({bars[x].date, std::exp(line.at(x)), ""});
    return boundary;
}

// With a neckline, the line on the kind's bias side is "Neckline" and the other "Invalidation"; a
// bullish kind gets a Neckline upper and an Invalidation lower.
std::string defaultLabel(const Candidate& candidate, TechnicalDirection necklineSide, const char* plain) {
    if (!candidate.neckline) return plain;
    return bias(candidate.kind) == necklineSide ? "Neckline" : "Invalidation";
}

} // namespace

std::optional<TechnicalPattern> resolve(const Candidate& candidate, std::string_view assetID,
                                        std::span<const PriceBar> bars, std::span<const double> y,
                                        TechnicalTimeframe timeframe) {
    const auto n = static_cast<std::int64_t>(bars.size());
    const Line& upper = candidate.upper;
    const Line& lower = candidate.lower;
    const std::int64_t ready = candidate.ready;
    const double b = candidate.buffer;
    // No pattern if ready lies past the last bar or the lines have already met there.
    if (ready >= n || upper.at(ready) <= lower.at(ready)) return std::nullopt;

    // A direction set by the detector overrides the kind's bias.
    TechnicalDirection direction = candidate.direction.value_or(bias(candidate.kind));
    auto status = TechnicalPatternStatus::forming;
    std::optional<std::int64_t> confirmedBar;
    std::optional<std::int64_t> failedBar;
    // Completion-confirmed kinds are confirmed at ready, so the loop only looks for invalidation.
    if (candidate.confirmsAtCompletion) {
        status = TechnicalPatternStatus::confirmed;
        confirmedBar = ready;
    }

    for (std::int64_t x = ready; x < n; ++x) {
        if (status == TechnicalPatternStatus::forming) {
            if (upper.at(x) <= lower.at(x)) return std::nullopt; // the lines met before any breakout
            // Any direction other than bearish adopts an upward break; a bearish one fails on it
            // instead. The downward case mirrors this.
            if (y[x] > upper.at(x) + b) {
                if (direction == TechnicalDirection::bearish) {
                    status = TechnicalPatternStatus::failed;
                    failedBar = x;
                    break;
                }
                status = TechnicalPatternStatus::confirmed;
                direction = TechnicalDirection::bullish;
                confirmedBar = x;
            } else if (y[x] < lower.at(x) - b) {
                if (direction == TechnicalDirection::bullish) {
                    status = TechnicalPatternStatus::failed;
                    failedBar = x;
                    break;
                }
                status = TechnicalPatternStatus::confirmed;
                direction = TechnicalDirection::bearish;
                confirmedBar = x;
            }
            continue;
        }
        // Confirmed: reached from the bar after a breakout, or at `ready` itself for completion-confirmed kinds.
        const double s = sign(direction);
        const bool bullish = direction == TechnicalDirection::bullish;
        // Example, bullish with b 0.01: a close 0.015 below the upper line gives −0.015 < −0.01
        // and fails; give-back is not checked for completion-confirmed kinds.
        const bool gaveBack = !candidate.confirmsAtCompletion && s * (y[x] - (bullish ? upper : lower).at(x)) < -b;
        // Only when protectInvalidation is set does a close beyond the opposite line fail the
        // pattern.
        const bool invalidated = candidate.protectInvalidation && s * (y[x] - (bullish ? lower : upper).at(x)) < -b;
        if (gaveBack || invalidated) {
            status = TechnicalPatternStatus::failed;
            failedBar = x;
            break;
        }
    }

    const std::int64_t first = candidate.pivots.front().i;
    const std::int64_t last = candidate.pivots.back().i;
    if (status == TechnicalPatternStatus::forming) {
        const std::int64_t floor = timeframe == TechnicalTimeframe::daily ? 10 : 4;
        // The allowed age is the pivot span, at least 10 daily or 4 otherwise, capped by
        // maximumAge. Six daily bars between pivots allow 10, so 11 bars past ready drop it when
        // maximumAge is at least 10.
        const std::int64_t allowedAge = std::min(std::max(last - first, floor), maximumAge(timeframe));
        if ((n - 1) - ready > allowedAge) return std::nullopt;
    }

    std::int64_t endBar = n - 1;
    // Lines are drawn up to the bar before they cross after the last pivot, never ending before
    // that pivot, and otherwise run to the final bar.
    for (std::int64_t x = last; x < n; ++x) {
        if (upper.at(x) <= lower.at(x)) {
            endBar = std::max(x - 1, last);
            break;
        }
    }

    TechnicalPattern pattern;
    // The id depends only on asset, timeframe, kind and the first and last pivot dates, so a
    // resolution at another radius with the same pivot dates gets the same id.
    pattern.id = std::string(assetID) + "|" + std::string(rawValue(timeframe)) + "|" +
                 std::string(rawValue(candidate.kind)) + "|" + wholeUnixSeconds(bars[first].date) + "|" +
                 wholeUnixSeconds(bars[last].date);
    pattern.assetID = std::string(assetID);
    pattern.kind = candidate.kind;
    pattern.timeframe = timeframe;
    pattern.direction = direction;
    pattern.status = status;
    pattern.quality = candidate.quality;
    // A flag's drawn span starts at its pole rather than its first pivot.
    pattern.start = bars[candidate.pole ? candidate.pole->i : first].date;
    pattern.end = bars[last].date;
    pattern.detectableAt = availableAt(bars[ready].date, timeframe);
    pattern.asOf = bars[n - 1].date;
    if (confirmedBar) {
        pattern.confirmedAt = availableAt(bars[*confirmedBar].date, timeframe);
        pattern.confirmationPrice = bars[*confirmedBar].close;
        // Bars from confirmation to the latest bar.
        pattern.confirmationAge = (n - 1) - *confirmedBar;
    }
    if (failedBar) pattern.failedAt = availableAt(bars[*failedBar].date, timeframe);
    pattern.upperLevel = std::exp(upper.at(endBar));
    pattern.lowerLevel = std::exp(lower.at(endBar));
    // b is in log units; b 0.01 becomes about 0.01005 as a price fraction.
    pattern.bufferFraction = std::exp(b) - 1;

    if (candidate.pole) pattern.anchors.push_back({bars[candidate.pole->i].date, std::exp(candidate.pole->y), "Pole start"});
    // Pivots and labels pair by index; pivots without a label get no anchor.
    const std::size_t labelled = std::min(candidate.pivots.size(), candidate.labels.size());
    for (std::size_t k = 0; k < labelled; ++k) {
        const Pivot& pivot = candidate.pivots[k];
        pattern.anchors.push_back({bars[pivot.i].date, std::exp(pivot.y), candidate.labels[k]});
    }

    pattern.boundaries.reserve(2 + candidate.guides.size());
    pattern.boundaries.push_back(drawnLine(
        candidate.upperLabel.value_or(defaultLabel(candidate, TechnicalDirection::bullish, "Resistance")), upper, bars,
        first, endBar));
    pattern.boundaries.push_back(drawnLine(
        candidate.lowerLabel.value_or(defaultLabel(candidate, TechnicalDirection::bearish, "Support")), lower, bars,
        first, endBar));
    for (const Guide& guide : candidate.guides)
        pattern.boundaries.push_back(drawnLine(guide.label, guide.line, bars, guide.start, std::min(guide.end, n - 1)));
    return pattern;
}

} // namespace quorla::ChartPatternScanner::detail
