/*
 * Finds up to three earlier windows in a price history whose shape resembles the most recent
 * lookback window, and records what followed each one. `pattern` finds the query start and its
 * observed path. It then tries window ends every five bars, filters them by date range, gaps and
 * bad closes, scores them by shape distance, and keeps the closest windows that do not overlap. An
 * early return gives whatever the result holds so far.
 */
#include "Screening/ScreeningEngine.hpp"

#include "Store/Dates.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::ScreeningEngine {
namespace {

constexpr std::size_t kMinimumBars = 61;
constexpr std::int64_t kMinimumQueryStart = 61;
constexpr std::int64_t kPathPoints = 49;
// Seven days in seconds.
constexpr double kDateTolerance = 604'800;
// Ten days in seconds.
constexpr double kGapLimit = 864'000;
constexpr std::int64_t kFirstEnd = 30;
constexpr std::int64_t kEndStep = 5;
constexpr std::int64_t kMinimumWindowBars = 30;
constexpr std::size_t kMaximumMatches = 3;

// Bar indices of the window start, the window end (where the future begins) and the future end,
// with the window's shape distance.
struct Candidate {
    std::int64_t start;
    std::int64_t end;
    std::int64_t future;
    double distance;
};

bool usableClose(double close) { return close > 0 && std::isfinite(close); }

// The last bar on or before the date, when it lies less than the tolerance before it.
std::optional<std::int64_t> barNear(Date date, const std::vector<PriceBar>& bars) {
    const auto found = index(date, bars);
    // A bar seven or more days before the date is rejected, so dates that fall in a long gap find
    // no bar.
    if (!found || date.secondsSince(bars[static_cast<std::size_t>(*found)].date) >= kDateTolerance) return std::nullopt;
    return found;
}

double shapeDistance(const std::vector<double>& shape, const std::vector<double>& query) {
    double sum = 0;
    for (std::size_t i = 0; i < shape.size() && i < query.size(); ++i) sum += (shape[i] - query[i]) * (shape[i] - query[i]);
    // Compares only the common prefix but divides by the shape's length, giving a root-mean-square
    // difference of the two standardised paths.
    return std::sqrt(sum / static_cast<double>(shape.size()));
}

} // namespace

PatternResult pattern(const std::vector<PriceBar>& bars, Horizon lookback, Horizon forecast, CancellationToken token) {
    PatternResult result;
    const std::size_t n = bars.size();
    if (n < kMinimumBars) return result;
    const Date lastDate = bars.back().date;
    // 1200 months back, so windows can start at most a hundred years before the last bar.
    const Date horizonStart = Dates::month(lastDate, -1200);
    const auto q = barNear(Dates::month(lastDate, -rawValue(lookback)), bars);
    if (!q) return result;
    const auto query0 = static_cast<std::size_t>(*q);
    // Every close from the query start to the last bar must be positive and finite, or the result
    // stays empty.
    if (!std::all_of(bars.begin() + static_cast<std::ptrdiff_t>(query0), bars.end(),
                     [](const PriceBar& bar) { return usableClose(bar.close); }))
        return result;

    result.queryStart = bars[query0].date;
    // The observed path is filled before the start check below, so an early query start still
    // returns the query and its path with no matches.
    result.observedPath = path(bars, *q, static_cast<std::int64_t>(n) - 1, kPathPoints);
    const auto query = standardized(result.observedPath);
    if (*q < kMinimumQueryStart) return result;

    // gaps[i]: gaps of more than 10 days among the pairs up to bar i; invalid[i]: bad closes before bar i.
    std::vector<int> gaps(n, 0), invalid(n + 1, 0);
    // Prefix counts: a span a..b has no gap when gaps[b] equals gaps[a], and no bad close when
    // invalid[b+1] equals invalid[a].
    for (std::size_t i = 1; i < n; ++i) gaps[i] = gaps[i - 1] + (bars[i].date.secondsSince(bars[i - 1].date) > kGapLimit);
    for (std::size_t i = 1; i <= n; ++i) invalid[i] = invalid[i - 1] + !usableClose(bars[i - 1].close);
    // A gap anywhere after the query start abandons the search.
    if (gaps[n - 1] != gaps[query0]) return result;

    std::vector<Candidate> candidates;
    // Window ends run from bar 30 in steps of 5 up to the query start; for example, q = 100 tries
    // 30, 35, … 95. Cancellation is checked before each one.
    for (std::int64_t k = kFirstEnd; k < *q; k += kEndStep) {
        if (token.stop_requested()) return result;
        const Date end = bars[static_cast<std::size_t>(k)].date;
        const Date start = Dates::month(end, -rawValue(lookback));
        const Date futureEnd = Dates::month(end, rawValue(forecast));
        // The future must end strictly before the query starts, so no analog's outcome overlaps
        // the period being forecast.
        if (!(start >= horizonStart) || !(futureEnd < bars[query0].date)) continue;
        const auto z = barNear(start, bars);
        const auto c = barNear(futureEnd, bars);
        // A window needs at least 30 bars, and its future end bar must come after the window end.
        if (!z || !c || k - *z < kMinimumWindowBars || !(k < *c)) continue;
        const auto zi = static_cast<std::size_t>(*z), ci = static_cast<std::size_t>(*c);
        if (gaps[ci] != gaps[zi] || invalid[ci + 1] != invalid[zi]) continue;
        candidates.push_back({*z, k, *c, shapeDistance(standardized(path(bars, *z, k, kPathPoints)), query)});
    }

    // Closest first, the earlier window on a tie; a distance that is not finite goes last.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const bool finiteA = std::isfinite(a.distance), finiteB = std::isfinite(b.distance);
        // A finite distance always sorts before a non-finite one.
        if (finiteA != finiteB) return finiteA;
        if (finiteA && a.distance != b.distance) return a.distance < b.distance;
        return a.end < b.end;
    });
    std::vector<Candidate> selected;
    for (const auto& candidate : candidates) {
        const bool overlaps = std::any_of(selected.begin(), selected.end(), [&](const Candidate& other) {
            // The spans from start to future end are compared as closed intervals, so sharing even
            // one bar counts as overlap.
            return candidate.start <= other.future && other.start <= candidate.future;
        });
        if (overlaps) continue;
        selected.push_back(candidate);
        if (selected.size() == kMaximumMatches) break;
    }
    for (const auto& c : selected) {
        const auto& at = [&](std::int64_t i) { return bars[static_cast<std::size_t>(i)].date; };
        // Similarity is 100/(distance+1): distance 0 gives 100, and distance 1 gives 50.
        result.matches.emplace_back(at(c.start), at(c.end), at(c.future), 100 / (c.distance + 1), c.distance,
                                    path(bars, c.start, c.end, kPathPoints), path(bars, c.end, c.future, kPathPoints),
                                    "", "", "", std::nullopt, 1.0, std::nullopt);
    }
    return result;
}

} // namespace quorla::ScreeningEngine
