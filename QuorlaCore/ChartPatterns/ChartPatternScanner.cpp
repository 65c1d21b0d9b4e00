/*
 * Resamples daily history into daily, three-day or weekly bars, checks a window's eligibility and
 * detects patterns on log closes. detect finds pivots at five radii. Reversal and boundary
 * detectors run only at the first three, and Gartleys and volatility funnels at every radius.
 * Repeated completions are merged, candidates resolved, and one pattern per kind kept, the latest
 * detectable one with quality breaking ties. The result is ordered by quality, then id. scan skips
 * assets needing corporate-action repair and stablecoins, and cuts each history to a fixed input
 * length and window per timeframe.
 */
#include "ChartPatterns/ChartPatternScanner.hpp"

#include "ChartPatterns/FormationDetectors.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>

namespace quorla::ChartPatternScanner {

using namespace detail;

namespace {

// Monday-to-Sunday UTC weeks; week 0 began on Monday 1969-12-29.
double weekNumber(Date date) { return std::floor((date.unixSeconds() / Dates::kSecondsPerDay + 3) / 7); }

// Each radius is how many bars on each side a pivot must dominate; longer timeframes use smaller
// radii.
constexpr std::array<std::int64_t, 5> kDailyRadii{3, 5, 8, 13, 21};
constexpr std::array<std::int64_t, 5> kLongerRadii{2, 3, 5, 8, 13};
// The first three radii of each list are the ones the reversal and boundary detectors use.
constexpr std::size_t kPrimaryRadii = 3;

// Histories are cut to these many daily bars before resampling, so long ones cost no more than short ones.
constexpr std::size_t kDailyInputBars = 420;
// 840 daily bars give at most 280 three-day bars.
constexpr std::size_t kThreeDayInputBars = 840;
constexpr std::size_t kWeeklyInputBars = 1407;

// Gartleys found at several radii share their first four pivots.
std::vector<Candidate> withoutRepeatedCompletions(std::vector<Candidate> candidates) {
    // Non-completion candidates pass through in order. Completion-confirmed ones are keyed by
    // their first four pivot indices, and the earliest ready, then higher quality, survives: of
    // two with the same key ready at 50 and 48, the one at 48 stays. Survivors follow in
    // first-seen order.
    std::vector<Candidate> result;
    std::vector<Candidate> kept;
    std::map<std::vector<std::int64_t>, std::size_t> slotOfKey;
    for (auto& candidate : candidates) {
        if (!candidate.confirmsAtCompletion) {
            result.push_back(std::move(candidate));
            continue;
        }
        std::vector<std::int64_t> key;
        for (std::size_t k = 0; k < std::min<std::size_t>(4, candidate.pivots.size()); ++k)
            key.push_back(candidate.pivots[k].i);
        const auto [it, inserted] = slotOfKey.try_emplace(std::move(key), kept.size());
        if (inserted) {
            kept.push_back(std::move(candidate));
            continue;
        }
        Candidate& current = kept[it->second];
        if (candidate.ready < current.ready ||
            (candidate.ready == current.ready && candidate.quality > current.quality))
            current = std::move(candidate);
    }
    for (auto& candidate : kept) result.push_back(std::move(candidate));
    return result;
}

// Higher first; a quality that is not a number sorts last.
bool higherQuality(double a, double b) {
    // A number sorts before NaN; two NaNs compare as not higher.
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
    return a > b;
}

} // namespace

Date availableAt(Date date, TechnicalTimeframe timeframe) {
    if (timeframe != TechnicalTimeframe::weekly) return date;
    // Week w starts on day 7w − 3, so this is Monday 00:00 UTC of the following week: a weekly bar
    // dated Wednesday becomes available the next Monday.
    return Date::fromUnixSeconds(((weekNumber(date) + 1) * 7 - 3) * Dates::kSecondsPerDay);
}

std::vector<PriceBar> bars(std::span<const PriceBar> daily, TechnicalTimeframe timeframe, Date asOf) {
    const auto kept = [&](const PriceBar& bar) { return bar.date <= asOf; };
    std::vector<PriceBar> result;
    switch (timeframe) {
    case TechnicalTimeframe::daily:
        result.reserve(daily.size());
        std::copy_if(daily.begin(), daily.end(), std::back_inserter(result), kept);
        return result;
    case TechnicalTimeframe::threeDay: {
        // The third of each group of three kept bars; a trailing partial group is left out.
        result.reserve(daily.size() / 3);
        std::size_t count = 0;
        for (const PriceBar& bar : daily)
            if (kept(bar) && ++count % 3 == 0) result.push_back(bar);
        return result;
    }
    case TechnicalTimeframe::weekly: {
        // A non-finite kept date gives an empty series, since its week number could not be
        // compared.
        if (std::any_of(daily.begin(), daily.end(), [&](const PriceBar& bar) {
                return kept(bar) && !std::isfinite(bar.date.secondsSinceReferenceDate);
            }))
            return result;
        // The week holding asOf is still open, so its bars are excluded; with asOf on a Wednesday,
        // that week's bars are dropped.
        const double openWeek = weekNumber(asOf);
        const PriceBar* latest = nullptr;
        double latestWeek = 0;
        for (const PriceBar& bar : daily) {
            if (!kept(bar)) continue;
            const double week = weekNumber(bar.date);
            // Each closed week contributes its last kept bar, emitted when the next week's bar
            // appears.
            if (latest && week != latestWeek && latestWeek < openWeek) result.push_back(*latest);
            latest = &bar;
            latestWeek = week;
        }
        if (latest && latestWeek < openWeek) result.push_back(*latest);
        return result;
    }
    }
    return result;
}

// Requires minimumBars bars with finite positive closes (the log needs them), finite dates, and
// strictly rising dates with gaps of at most maximumGapDays.
bool isEligible(std::span<const PriceBar> window, TechnicalTimeframe timeframe) {
    if (static_cast<std::int64_t>(window.size()) < minimumBars(timeframe)) return false;
    const double maximumGap = maximumGapDays(timeframe) * Dates::kSecondsPerDay;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const PriceBar& bar = window[i];
        if (!(std::isfinite(bar.close) && bar.close > 0)) return false;
        if (!std::isfinite(bar.date.secondsSinceReferenceDate)) return false;
        if (i == 0) continue;
        const double gap = bar.date.secondsSince(window[i - 1].date);
        if (!(gap > 0 && gap <= maximumGap)) return false;
    }
    return true;
}

std::vector<TechnicalPattern> detect(std::string_view assetID, std::span<const PriceBar> window,
                                     TechnicalTimeframe timeframe) {
    if (!isEligible(window, timeframe)) return {};
    const auto n = static_cast<std::int64_t>(window.size());
    std::vector<double> y;
    y.reserve(window.size());
    // From here the detectors work in log price, so widths and buffers are relative moves.
    for (const PriceBar& bar : window) y.push_back(std::log(bar.close));

    const auto& radii = timeframe == TechnicalTimeframe::daily ? kDailyRadii : kLongerRadii;
    const std::int64_t oldest = maximumAge(timeframe);
    std::vector<Candidate> candidates;
    const auto add = [&](std::optional<Candidate> candidate) {
        if (candidate) candidates.push_back(std::move(*candidate));
    };
    for (std::size_t r = 0; r < radii.size(); ++r) {
        const std::int64_t radius = radii[r];
        const bool primary = r < kPrimaryRadii;
        for (auto& candidate : completedGartleys(y, radius, timeframe)) candidates.push_back(std::move(candidate));
        const std::vector<Pivot> found = pivots(y, radius, kPivotProminence);
        const std::span<const Pivot> all(found);
        for (std::size_t k = 0; k < found.size(); ++k) {
            // Every pivot window ends at a pivot confirmed within the age limit.
            const std::int64_t confirmedAt = found[k].i + radius;
            if ((n - 1) - confirmedAt > oldest) continue;
            const auto [noise, buffer] = localNoise(y, confirmedAt);
            if (k < 2) continue;
            // Windows are runs of 3, 5 and 6 consecutive pivots ending at pivot k; funnels take 7
            // at every radius.
            if (primary) add(reversal(all.subspan(k - 2, 3), y, radius, timeframe, noise, buffer));
            if (k >= 4 && primary) add(reversal(all.subspan(k - 4, 5), y, radius, timeframe, noise, buffer));
            if (k >= 5 && primary)
                for (auto& candidate : boundaries(all.subspan(k - 5, 6), y, radius, timeframe, noise, buffer))
                    candidates.push_back(std::move(candidate));
            if (k >= 6) add(volatilityFunnel(all.subspan(k - 6, 7), y, radius, timeframe, buffer));
        }
    }

    std::vector<TechnicalPattern> resolved;
    for (const Candidate& candidate : withoutRepeatedCompletions(std::move(candidates)))
        if (auto pattern = resolve(candidate, assetID, window, y, timeframe)) resolved.push_back(std::move(*pattern));

    // Stable sort putting the most recent detectableAt first, then higher quality.
    std::stable_sort(resolved.begin(), resolved.end(), [](const TechnicalPattern& a, const TechnicalPattern& b) {
        if (a.detectableAt != b.detectableAt) return a.detectableAt > b.detectableAt;
        return higherQuality(a.quality, b.quality);
    });
    std::vector<TechnicalPattern> kept;
    // Indexed by the kind's underlying value; the first pattern of each kind, the most recently
    // detectable, is the one kept.
    std::array<bool, kAllTechnicalPatternKinds.size()> seen{};
    for (auto& pattern : resolved) {
        auto& kindSeen = seen[static_cast<std::size_t>(pattern.kind)];
        if (kindSeen) continue;
        kindSeen = true;
        kept.push_back(std::move(pattern));
    }
    // Quality descending with id as the tie-break, so equal-quality results come out in a fixed
    // order.
    std::sort(kept.begin(), kept.end(), [](const TechnicalPattern& a, const TechnicalPattern& b) {
        if (higherQuality(a.quality, b.quality)) return true;
        if (higherQuality(b.quality, a.quality)) return false;
        return a.id < b.id;
    });
    return kept;
}

namespace {

void appendScans(std::vector<TechnicalAssetScan>& scans, const std::shared_ptr<const Asset>& asset, Date asOf) {
    // Bars ascend, so the ones dated up to asOf are the first j.
    const auto j = static_cast<std::size_t>(std::count_if(
        asset->bars.begin(), asset->bars.end(), [&](const PriceBar& bar) { return bar.date <= asOf; }));
    const auto upToAsOf = std::span<const PriceBar>(asset->bars).first(j);
    const std::string id = asset->id();
    for (const auto timeframe : kAllTechnicalTimeframes) {
        std::span<const PriceBar> input;
        switch (timeframe) {
        case TechnicalTimeframe::daily: input = upToAsOf.last(std::min(j, kDailyInputBars)); break;
        case TechnicalTimeframe::threeDay: {
            // Whole groups of three counted from the history's first bar, so groups never shift.
            const std::size_t k = 3 * (j / 3);
            const std::size_t from = k > kThreeDayInputBars ? k - kThreeDayInputBars : 0;
            input = upToAsOf.subspan(from, k - from);
            break;
        }
        case TechnicalTimeframe::weekly: input = upToAsOf.last(std::min(j, kWeeklyInputBars)); break;
        }
        std::vector<PriceBar> window = bars(input, timeframe, asOf);
        const auto keep = static_cast<std::size_t>(windowBars(timeframe));
        // Only the newest windowBars bars are kept.
        if (window.size() > keep) window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
        const bool eligible = isEligible(window, timeframe);
        std::vector<TechnicalPattern> patterns;
        if (eligible) patterns = detect(id, window, timeframe);
        // A scan is recorded for every timeframe, with its window, even when the window is not
        // eligible.
        scans.push_back({asset, timeframe, std::move(window), std::move(patterns), eligible});
    }
}

bool isScanned(const Asset& asset) { return !asset.needsCorporateActionRepair() && !asset.isStablecoin(); }

} // namespace

std::vector<TechnicalAssetScan> scan(const std::vector<std::shared_ptr<const Asset>>& assets, Date asOf,
                                     CancellationToken stop) {
    std::vector<TechnicalAssetScan> scans;
    for (const auto& asset : assets) {
        if (!isScanned(*asset)) continue;
        // Cancellation is checked between assets, so an asset already started finishes and the
        // scans so far are returned.
        if (stop.stop_requested()) break;
        appendScans(scans, asset, asOf);
    }
    return scans;
}

std::vector<TechnicalAssetScan> scan(const std::vector<Asset>& assets, Date asOf, CancellationToken stop) {
    std::vector<TechnicalAssetScan> scans;
    for (const Asset& asset : assets) {
        if (!isScanned(asset)) continue;
        if (stop.stop_requested()) break;
        // Each asset is copied into its own shared object for the scans to hold.
        appendScans(scans, std::make_shared<const Asset>(asset), asOf);
    }
    return scans;
}

} // namespace quorla::ChartPatternScanner
