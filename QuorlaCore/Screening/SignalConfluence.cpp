/*
 * Scores one asset across four evidence sources (the analog forecast, chart formations, a
 * volatility pinch and a relative-strength rank move), each giving a stance and a row text.
 * evaluate runs all four, or marks all unavailable when the history is stale and stale histories
 * are excluded, then folds them into one stance in which disagreeing directions become mixed.
 * precedes orders results by active and then directional source counts, ties broken by id.
 */
#include "Screening/SignalConfluence.hpp"

#include "Support/DoubleFormat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorla::SignalConfluence {
namespace {

// Source names used as the row labels of every ConfluenceEvidence.
constexpr const char* kPatternMatch = "Pattern Match";
constexpr const char* kChartPatterns = "Chart Patterns";
constexpr const char* kVolPinch = "Vol Pinch";
constexpr const char* kRelativeStrength = "Relative Strength";

ConfluenceEvidence patternMatch(const ConfluenceInput& input, const ConfluenceSettings& settings) {
    if (!input.forecastReturn || !std::isfinite(*input.forecastReturn) || input.matches < 1)
        return {kPatternMatch, ConfluenceStance::unavailable, "No matched forecast"};
    const double value = *input.forecastReturn;
    // Thresholds below one millionth are raised to it, so a zero setting cannot make a zero return
    // bullish; with a 0.01 minimum, 0.02 from 12 matches reads bullish with "+2.00% scenario
    // return · 12 matches".
    const double threshold = settings.minimumReturn >= 0.000001 ? settings.minimumReturn : 0.000001;
    const auto stance = value >= threshold    ? ConfluenceStance::bullish
                        : value <= -threshold ? ConfluenceStance::bearish
                                              : ConfluenceStance::inactive;
    return {kPatternMatch, stance,
            formatFixed("%+.2f%% scenario return · %lld matches", value * 100, static_cast<long long>(input.matches))};
}

bool qualifies(const ConfluenceFormation& formation, const ConfluenceSettings& settings) {
    if (formation.timeframe != settings.timeframe) return false;
    if (!std::isfinite(formation.quality) || formation.quality < settings.minimumQuality) return false;
    // Confirmed-only keeps just Confirmed; otherwise Forming counts too, and any other status is
    // dropped.
    if (settings.confirmedOnly) return formation.status == "Confirmed";
    return formation.status == "Forming" || formation.status == "Confirmed";
}

ConfluenceEvidence chartPatterns(const ConfluenceInput& input, const ConfluenceSettings& settings) {
    std::vector<const ConfluenceFormation*> kept;
    for (const auto& formation : input.formations)
        if (qualifies(formation, settings)) kept.push_back(&formation);
    if (kept.empty())
        return {kChartPatterns, ConfluenceStance::inactive, "No qualifying " + settings.timeframe + " formation"};

    const auto has = [&](const char* direction) {
        return std::any_of(kept.begin(), kept.end(), [&](const auto* f) { return f->direction == direction; });
    };
    const bool bullish = has("Bullish"), bearish = has("Bearish");
    // Both directions give mixed; Undecided formations with neither direction give neutral;
    // formations of any other direction give inactive.
    const auto stance = bullish && bearish ? ConfluenceStance::mixed
                        : bullish          ? ConfluenceStance::bullish
                        : bearish          ? ConfluenceStance::bearish
                        : has("Undecided") ? ConfluenceStance::neutral
                                           : ConfluenceStance::inactive;

    // The row text lists the kept formations highest quality first, ties by name, joined by "; ".
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
        if (a->quality != b->quality) return a->quality > b->quality;
        return a->name < b->name;
    });
    std::string detail;
    for (const auto* formation : kept) {
        if (!detail.empty()) detail += "; ";
        detail += formation->name + " · " + formation->status;
    }
    return {kChartPatterns, stance, detail};
}

ConfluenceEvidence volPinch(const ConfluenceInput& input, const ConfluenceSettings& settings) {
    const auto& percentile = input.volatilityPercentile;
    if (!percentile || !std::isfinite(*percentile) || *percentile < 0 || *percentile > 100)
        return {kVolPinch, ConfluenceStance::unavailable, "Insufficient volatility history"};
    // Out-of-range or non-finite percentiles counted as missing above; a percentile at or below
    // the maximum is a pinch without direction, so it is neutral rather than bullish or bearish,
    // and above it is inactive.
    const auto stance = *percentile <= settings.maximumVolatilityPercentile ? ConfluenceStance::neutral
                                                                            : ConfluenceStance::inactive;
    return {kVolPinch, stance, formatFixed("%.1f volatility percentile · direction unknown", *percentile)};
}

ConfluenceEvidence relativeStrength(const ConfluenceInput& input, const ConfluenceSettings& settings) {
    if (!input.rankDelta) return {kRelativeStrength, ConfluenceStance::unavailable, "No comparable previous rank"};
    const std::int64_t delta = *input.rankDelta;
    // A minimum below 1 is raised to 1; with minimum 2, a delta of 3 is bullish with "Rank up 3
    // places" and -1 is inactive with "Rank down 1 places".
    const std::int64_t minimum = std::max<std::int64_t>(settings.minimumRankMove, 1);
    const auto stance = delta >= minimum    ? ConfluenceStance::bullish
                        : delta <= -minimum ? ConfluenceStance::bearish
                                            : ConfluenceStance::inactive;
    // "places" even for one place: the row texts are matched as written.
    const std::string detail = delta == 0 ? std::string("Rank unchanged")
                                          : std::string("Rank ") + (delta > 0 ? "up " : "down ") +
                                                std::to_string(delta > 0 ? delta : -delta) + " places";
    return {kRelativeStrength, stance, detail};
}

ConfluenceStance combined(const std::vector<ConfluenceEvidence>& sources) {
    const auto any = [&](ConfluenceStance stance) {
        return std::any_of(sources.begin(), sources.end(), [&](const auto& s) { return s.stance == stance; });
    };
    // Precedence: any mixed source wins, then both directions together make mixed, then a single
    // direction, then neutral; unavailable sources never decide, so all unavailable gives
    // inactive.
    if (any(ConfluenceStance::mixed)) return ConfluenceStance::mixed;
    const bool bullish = any(ConfluenceStance::bullish), bearish = any(ConfluenceStance::bearish);
    if (bullish && bearish) return ConfluenceStance::mixed;
    if (bullish) return ConfluenceStance::bullish;
    if (bearish) return ConfluenceStance::bearish;
    if (any(ConfluenceStance::neutral)) return ConfluenceStance::neutral;
    return ConfluenceStance::inactive;
}

} // namespace

ConfluenceResult evaluate(const ConfluenceInput& input, const ConfluenceSettings& settings) {
    // Stale history short-circuits all four sources with the same text and makes the overall
    // stance unavailable, the only path that yields it.
    if (input.stale && !settings.includeStale) {
        std::vector<ConfluenceEvidence> sources;
        for (const char* source : {kPatternMatch, kChartPatterns, kVolPinch, kRelativeStrength})
            sources.push_back({source, ConfluenceStance::unavailable, "History needs an update"});
        return {input.id, ConfluenceStance::unavailable, std::move(sources)};
    }
    // Sources keep this fixed order, which the result's evidence rows follow.
    std::vector<ConfluenceEvidence> sources{patternMatch(input, settings), chartPatterns(input, settings),
                                            volPinch(input, settings), relativeStrength(input, settings)};
    const auto stance = combined(sources);
    return {input.id, stance, std::move(sources)};
}

bool precedes(const ConfluenceResult& a, const ConfluenceResult& b) {
    // More active sources first, then more directional ones, then ascending id, so results with
    // equal counts still come out in a fixed order.
    if (const int activeA = a.activeCount(), activeB = b.activeCount(); activeA != activeB) return activeA > activeB;
    if (const int directionalA = a.directionalCount(), directionalB = b.directionalCount();
        directionalA != directionalB)
        return directionalA > directionalB;
    return a.id < b.id;
}

} // namespace quorla::SignalConfluence
