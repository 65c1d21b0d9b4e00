/*
 * Builds one optional market state per index bar, with bars and states kept as parallel vectors of
 * equal length. A bar from index 252 onward gets a state only when its anchor bar is clean. The
 * anchor is found with ScreeningEngine::index at Dates::month(date, -12). Clean means no bad close
 * in the span from the anchor to the bar and no interval between them longer than ten days. The
 * state holds the log return since the anchor and the annualised standard deviation of the last 63
 * daily log returns. `at` maps any date to the last bar on or before it and returns that bar's
 * state.
 */
#include "Forecasting/StrictMarketContext.hpp"

#include "Forecasting/SeriesHelpers.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <cmath>

namespace quorla {
namespace {

constexpr std::size_t kFirstStateBar = 252;
constexpr std::size_t kVolatilityReturns = 63;
// Both values are seconds: 864,000 is ten days (the longest interval between bars that is not a
// gap) and 604,800 is seven days (how far `at` may look back).
constexpr double kLargestGap = 864'000;
constexpr double kLookupTolerance = 604'800;
constexpr double kLargestVolatilityRatio = 1.75;

bool isGoodClose(double close) { return std::isfinite(close) && close > 0; }

} // namespace

bool StrictMarketContext::State::agrees(const State& other) const {
    const bool sameSide = (trend >= 0) == (other.trend >= 0);
    // Relies on non-zero volatilities, which the constructor guarantees by flooring at 0.01.
    // Example: 0.2 against 0.3 gives a ratio of 0.667, max(0.667, 1.5) = 1.5 ≤ 1.75, so the states
    // agree when their trends share a side.
    const double ratio = volatility / other.volatility;
    return sameSide && std::max(ratio, 1 / ratio) <= kLargestVolatilityRatio;
}

StrictMarketContext::StrictMarketContext(const Asset* index) {
    if (!index) return;
    bars = index->bars;
    const std::size_t n = bars.size();
    states.assign(n, std::nullopt);
    // With 252 bars or fewer no bar can have a full year and 63 returns behind it, so every state
    // stays empty.
    if (n <= kFirstStateBar) return;

    // bad[i] counts bad closes among bars 0…i; gaps[i] counts long intervals up to bar i.
    std::vector<std::int64_t> bad(n), gaps(n);
    std::vector<double> returns(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Running totals let any span be checked in constant time: the span from k to i is clean
        // when bad[i] − bad[k−1] is 0 and gaps[i] equals gaps[k].
        bad[i] = (i > 0 ? bad[i - 1] : 0) + (isGoodClose(bars[i].close) ? 0 : 1);
        gaps[i] = i > 0 ? gaps[i - 1] + (bars[i].date.secondsSince(bars[i - 1].date) > kLargestGap ? 1 : 0) : 0;
        // Flooring at 1e-100 keeps the log finite for non-positive closes; windows holding such
        // closes are rejected by the bad-count test anyway.
        if (i > 0) returns[i] = std::log(std::max(bars[i].close, 1e-100) / std::max(bars[i - 1].close, 1e-100));
    }

    for (std::size_t i = kFirstStateBar; i < n; ++i) {
        const auto anchor = ScreeningEngine::index(Dates::month(bars[i].date, -12), bars);
        if (!anchor) continue;
        const auto k = static_cast<std::size_t>(*anchor);
        const std::int64_t badBefore = k > 0 ? bad[k - 1] : 0;
        // gaps[k] already includes the interval that ends at the anchor, so only intervals after
        // the anchor can reject the span.
        if (bad[i] != badBefore || gaps[i] != gaps[k]) continue;
        double sum = 0;
        // Since i ≥ 252, the window start i + 1 − 63 is at least 190, so the unsigned index cannot
        // wrap.
        for (std::size_t j = i + 1 - kVolatilityReturns; j <= i; ++j) sum += returns[j];
        const double mean = sum / static_cast<double>(kVolatilityReturns);
        double squares = 0;
        for (std::size_t j = i + 1 - kVolatilityReturns; j <= i; ++j) squares += (returns[j] - mean) * (returns[j] - mean);
        const double variance = squares / static_cast<double>(kVolatilityReturns - 1);
        // Uses the sample variance (divided by 62), annualised with √252. Example: a daily
        // standard deviation of 0.01 gives about 0.159. The 0.01 floor keeps `agrees` from
        // dividing by zero.
        states[i] = State{std::log(bars[i].close / bars[k].close), std::max(std::sqrt(252 * variance), 0.01)};
    }
}

std::optional<StrictMarketContext::State> StrictMarketContext::at(Date date) const {
    const auto i = ScreeningEngine::index(date, bars);
    // The bar must lie strictly less than seven days before `date`; otherwise no state is
    // returned, even when that bar has one.
    if (!i || !(date.secondsSince(bars[static_cast<std::size_t>(*i)].date) < kLookupTolerance)) return std::nullopt;
    return states[static_cast<std::size_t>(*i)];
}

} // namespace quorla
