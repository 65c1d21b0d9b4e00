/*
 * Replays the chart-pattern scanner one bar at a time over an asset's history and records each
 * formation confirmed on the newest bar together with the return that followed. summarize then
 * folds such outcomes into per-kind, per-timeframe metrics. At each step, run slices a window
 * ending at that bar and filters the detected patterns by status, quality, confirmation date,
 * repeated id and a per-kind cooldown. For each survivor it measures the return from the next bar
 * and checks the breakout against a guide line.
 */
#include "ChartPatterns/TechnicalPatternReplay.hpp"

#include "ChartPatterns/ChartPatternScanner.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>

namespace quorla::TechnicalPatternReplay {

namespace {

// The line that says whether a breakout held: the first boundary whose label fits, stage by stage.
const TechnicalBoundary* guideBoundary(const TechnicalPattern& pattern) {
    // Returns the first boundary in stored order whose label satisfies the predicate, or null when
    // none does.
    const auto labelled = [&](auto fits) -> const TechnicalBoundary* {
        for (const auto& boundary : pattern.boundaries)
            if (fits(boundary.label)) return &boundary;
        return nullptr;
    };
    // For a Gartley, the X invalidation level is tried before anything else.
    if (pattern.kind == TechnicalPatternKind::gartley)
        if (const auto* found = labelled([](const std::string& l) { return l == "Invalidation at X"; })) return found;
    const bool decided = bias(pattern.kind) != TechnicalDirection::undecided;
    // Kinds with a decided bias look for a neckline; for undecided kinds the same predicate
    // matches an unlabelled boundary instead.
    if (const auto* found = labelled([&](const std::string& l) { return l == (decided ? "Neckline" : ""); }))
        return found;
    if (const auto* found =
            labelled([](const std::string& l) { return l == "Reversal trigger" || l == "Downtrend trigger"; }))
        return found;
    // Last resort by direction: bullish patterns watch resistance, while bearish and undecided
    // ones watch support.
    const char* side = pattern.direction == TechnicalDirection::bullish ? "Resistance" : "Support";
    return labelled([&](const std::string& l) { return l == side; });
}

// Index of the first window bar on the given date, or the fallback when no bar has it; this places
// the guide's anchors inside the window.
std::int64_t firstBarDated(std::span<const PriceBar> window, Date date, std::int64_t fallback) {
    const auto it = std::find_if(window.begin(), window.end(), [&](const PriceBar& bar) { return bar.date == date; });
    return it == window.end() ? fallback : static_cast<std::int64_t>(it - window.begin());
}

// Whether a close from the entry to the exit bar went back through the extended guide line by more than the buffer.
bool breakoutFailed(const TechnicalPattern& pattern, const TechnicalBoundary& guide,
                    std::span<const PriceBar> window, const std::vector<PriceBar>& bars, std::int64_t q,
                    std::int64_t outcome) {
    const TechnicalAnchor& p0 = guide.points.front();
    const TechnicalAnchor& p1 = guide.points.back();
    const std::int64_t i0 = firstBarDated(window, p0.date, 0);
    // An anchor date missing from the window falls back to index 0 for the first point, and to the
    // first point's index for the second.
    const std::int64_t i1 = firstBarDated(window, p1.date, i0);
    // Slope in log price per bar. The divisor is at least 1, so anchors on the same bar do not
    // divide by zero.
    const double slope = (std::log(p1.price) - std::log(p0.price)) / static_cast<double>(std::max<std::int64_t>(i1 - i0, 1));
    // Extends the line to the window's newest bar, bars[q]; for example, an anchor at index 300 of
    // a 420-bar window is carried 119 bars forward.
    const double atNewest = std::log(p1.price) + slope * static_cast<double>(static_cast<std::int64_t>(window.size()) - 1 - i1);
    const double s = sign(pattern.direction);
    // The buffer becomes a log tolerance; for example, 0.02 gives log 1.02 ≈ 0.0198.
    const double tolerance = std::log(1 + pattern.bufferFraction);
    // Checks bars q+1 through q+1+outcome, with the line advanced k bars beyond the newest. The
    // sign makes a close past the line against the breakout negative; an undecided direction has
    // sign 0 and so never fails.
    for (std::int64_t k = 1; k <= outcome + 1; ++k)
        if (s * (std::log(bars[q + k].close) - (atNewest + slope * static_cast<double>(k))) < -tolerance) return true;
    return false;
}

// Rejects a step if any bar from entry to exit has a non-finite or non-positive close, or lies
// more than maximumGap seconds after its predecessor. The first gap checked is the one from bar q,
// and the negated comparisons also reject NaN.
bool outcomeBarsUsable(const std::vector<PriceBar>& bars, std::int64_t q, std::int64_t outcome, double maximumGap) {
    for (std::int64_t k = q + 1; k <= q + 1 + outcome; ++k) {
        const PriceBar& bar = bars[k];
        if (!(std::isfinite(bar.close) && bar.close > 0)) return false;
        if (!(bar.date.secondsSince(bars[k - 1].date) <= maximumGap)) return false;
    }
    return true;
}

} // namespace

std::vector<TechnicalOutcome> run(const Asset& asset, TechnicalTimeframe timeframe, Date start, Date end,
                                  double minimumQuality, CancellationToken stop) {
    std::vector<TechnicalOutcome> outcomes;
    // Such assets yield no outcomes at all.
    if (asset.isStablecoin() || asset.needsCorporateActionRepair() || asset.isDemo) return outcomes;

    // Only bars up to end are built, so the replay never sees later data.
    const std::vector<PriceBar> bars = ChartPatternScanner::bars(asset.bars, timeframe, end);
    const auto n = static_cast<std::int64_t>(bars.size());
    const std::int64_t minimum = minimumBars(timeframe);
    const std::int64_t outcome = outcomeBars(timeframe);
    const std::int64_t window = windowBars(timeframe);
    const double maximumGap = maximumGapDays(timeframe) * Dates::kSecondsPerDay;
    // There must be room for the first step at index minimum−1 plus its entry and outcome bars;
    // daily bars need more than 60+20+1 = 81.
    if (n <= minimum + outcome + 1) return outcomes;

    const std::string assetID = asset.id();
    std::unordered_set<std::string> taken;
    std::array<std::optional<std::int64_t>, kAllTechnicalPatternKinds.size()> cooldown{};
    // q is the newest visible bar. The upper limit keeps the exit bar q+1+outcome within the
    // series.
    for (std::int64_t q = minimum - 1; q <= n - outcome - 2; ++q) {
        // Steps before start are skipped without detection.
        if (bars[q].date < start) continue;
        if (stop.stop_requested()) break;
        // At most windowBars bars end at q; for example, daily step q=500 sees bars 81 through
        // 500.
        const std::int64_t from = std::max<std::int64_t>(0, q - window + 1);
        const auto visible = std::span<const PriceBar>(bars).subspan(static_cast<std::size_t>(from),
                                                                    static_cast<std::size_t>(q + 1 - from));
        // Only patterns confirmed exactly when bar q was complete are new at this step, so a
        // breakout is not counted again at later steps.
        const Date newestComplete = ChartPatternScanner::availableAt(bars[q].date, timeframe);
        for (const auto& pattern : ChartPatternScanner::detect(assetID, visible, timeframe)) {
            // The negated quality test also drops a NaN quality.
            if (pattern.status != TechnicalPatternStatus::confirmed || !(minimumQuality <= pattern.quality) ||
                pattern.confirmedAt != newestComplete)
                continue;
            // A formation is detected again at many steps, so its id is accepted once. The id is
            // marked taken before the cooldown and gap checks, so a pattern rejected by them is
            // never retried.
            if (!taken.insert(pattern.id).second) continue;
            auto& kindCooldown = cooldown[static_cast<std::size_t>(pattern.kind)];
            if (kindCooldown && q < *kindCooldown) continue;
            if (!outcomeBarsUsable(bars, q, outcome, maximumGap)) continue;
            // Blocks the kind until q reaches this outcome's exit index, so outcomes of one kind
            // do not overlap. The cooldown is set before the guide check, so a pattern dropped for
            // lacking a guide still blocks its kind.
            kindCooldown = q + 1 + outcome;
            const TechnicalBoundary* guide = guideBoundary(pattern);
            if (!guide || guide->points.empty()) continue;
            // The return runs from entry close to exit close; for example, 100 to 105 gives 0.05.
            outcomes.push_back({
                assetID,
                asset.category,
                pattern.id,
                pattern.kind,
                timeframe,
                pattern.direction,
                *pattern.confirmedAt,
                bars[q + 1].date,
                bars[q + 1 + outcome].date,
                pattern.quality,
                bars[q + 1 + outcome].close / bars[q + 1].close - 1,
                breakoutFailed(pattern, *guide, visible, bars, q, outcome),
            });
        }
    }
    return outcomes;
}

// Makes one pass over the outcomes for each of the 3 × 15 timeframe-and-kind pairs.
std::vector<TechnicalEvidenceMetric> summarize(const std::vector<TechnicalOutcome>& outcomes) {
    std::vector<TechnicalEvidenceMetric> metrics;
    for (const auto timeframe : kAllTechnicalTimeframes) {
        for (const auto kind : kAllTechnicalPatternKinds) {
            std::int64_t count = 0;
            std::int64_t hits = 0;
            std::int64_t ups = 0;
            std::int64_t failures = 0;
            double directionalSum = 0;
            double longSum = 0;
            std::set<std::string> assets;
            for (const auto& outcome : outcomes) {
                if (outcome.kind != kind || outcome.timeframe != timeframe) continue;
                ++count;
                assets.insert(outcome.assetID);
                const double r = outcome.returnFraction;
                // Undecided outcomes never count as hits, and a zero return counts for neither
                // direction.
                if ((outcome.direction == TechnicalDirection::bullish && r > 0) ||
                    (outcome.direction == TechnicalDirection::bearish && r < 0))
                    ++hits;
                if (r > 0) ++ups;
                if (outcome.failedBreakout) ++failures;
                // An undecided outcome adds 0 here but still counts in n, pulling the mean toward
                // zero.
                directionalSum += sign(outcome.direction) * r;
                longSum += r;
            }
            // Pairs without outcomes produce no metric, so the result may hold fewer than 45
            // entries.
            if (count == 0) continue;
            const auto n = static_cast<double>(count);
            metrics.push_back({kind, timeframe, count, static_cast<std::int64_t>(assets.size()),
                               static_cast<double>(hits) / n, static_cast<double>(ups) / n, directionalSum / n,
                               longSum / n, static_cast<double>(failures) / n});
        }
    }
    return metrics;
}

} // namespace quorla::TechnicalPatternReplay
