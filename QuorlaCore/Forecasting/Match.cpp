/*
 * Builds analog records and derives keys, returns and price-scaled paths from their relative-price
 * paths. Matches whose outcome windows overlap are counted only once. The sweep sorts by window
 * end and keeps a cursor at the furthest outcome end seen so far.
 */
#include "Forecasting/Match.hpp"

#include "Support/DoubleFormat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorla {

Match::Match(Date start, Date end, Date futureEnd, double similarity, double distance,
             std::vector<double> historicalPath, std::vector<double> forwardPath, std::string assetID,
             std::string symbol, std::string name, std::optional<AssetClass> category, double riskScale,
             std::optional<StrictMatchMetrics> strictMetrics)
    : start(start), end(end), futureEnd(futureEnd), similarity(similarity), distance(distance),
      historicalPath(std::move(historicalPath)), forwardPath(std::move(forwardPath)), assetID(std::move(assetID)),
      symbol(std::move(symbol)), name(std::move(name)), category(category), riskScale(riskScale),
      strictMetrics(strictMetrics) {}

std::string Match::id() const {
    // Two analogs of the same asset get different keys only when their start or end differs.
    return assetID + ":" + formatDouble(start.unixSeconds()) + ":" + formatDouble(end.unixSeconds());
}

// A forward path ending at 1.08 gives 0.08.
double Match::projectedReturn() const { return forwardPath.empty() ? 0 : forwardPath.back() - 1; }

std::vector<double> Match::history(double rebasedTo) const {
    if (historicalPath.empty()) return {};
    const double last = historicalPath.back();
    // The negated test also rejects NaN, so the division below never uses a zero, negative or NaN
    // divisor.
    if (!(last > 0)) return {};
    std::vector<double> result;
    result.reserve(historicalPath.size());
    // A path [50, 100] rebased to 200 becomes [100, 200].
    for (const double value : historicalPath) result.push_back(rebasedTo * (value / last));
    return result;
}

std::vector<double> Match::projection(double from) const {
    std::vector<double> result;
    result.reserve(forwardPath.size());
    // A forward path [1, 1.1] from 50 becomes [50, 55].
    for (const double value : forwardPath) result.push_back(value * from);
    return result;
}

std::int64_t distinctOutcomePeriods(std::span<const Match> matches) {
    std::vector<const Match*> ordered;
    ordered.reserve(matches.size());
    for (const auto& match : matches) ordered.push_back(&match);
    // The stable sort keeps the input order among analogs with equal window ends.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Match* a, const Match* b) { return a->end < b->end; });
    // The cursor starts at minus infinity so the first analog always opens a period.
    Date cursor{-std::numeric_limits<double>::infinity()};
    std::int64_t count = 0;
    for (const Match* match : ordered) {
        // Ends Jan→Apr, Feb→May and Jun→Sep count 2. Jan opens a period and moves the cursor to
        // Apr. Feb is not after Apr, so it only moves the cursor to May. Jun is after May and
        // opens the second period.
        if (match->end > cursor) ++count;
        cursor = std::max(cursor, match->futureEnd);
    }
    return count;
}

} // namespace quorla
