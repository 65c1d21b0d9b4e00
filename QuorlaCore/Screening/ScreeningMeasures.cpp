/*
 * Computes the per-asset measures a screen stores: volatility compression from rolling
 * volatilities, and the simple return over a strength period ending at a chosen bar. Gaps in the
 * bars, unusable closes or too short a history make a value absent.
 */
#include "Screening/ScreeningMeasures.hpp"

#include "Forecasting/SeriesHelpers.hpp"
#include "Screening/VolatilityScan.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::ScreeningEngine {
namespace {

constexpr std::size_t kMinimumHistory = 60;
// Seven days in seconds: the widest gap tolerated between a target date and the bar found for it,
// and between the end bar and its predecessor.
constexpr double kStrengthGapLimit = 604'800;

bool isUsableClose(double close) { return close > 0 && std::isfinite(close); }

} // namespace

std::optional<VolatilityResult> volatility(const std::vector<PriceBar>& bars, bool crypto, int window,
                                           CancellationToken token) {
    // More than four windows of bars are required, so with window 20 at least 81 bars.
    if (window < 2 || bars.size() <= 4 * static_cast<std::size_t>(window)) return std::nullopt;
    const auto w = static_cast<std::size_t>(window);
    const auto rolling = VolatilityScan::rollingVolatilities(bars, crypto, window);
    const double current = rolling.back();
    if (!std::isfinite(current)) return std::nullopt;

    std::vector<double> history;
    history.reserve(rolling.size() - w);
    // The last window values are left out, so the current volatility is ranked only against
    // earlier ones, and non-finite entries are dropped.
    std::copy_if(rolling.begin(), rolling.end() - static_cast<std::ptrdiff_t>(w), std::back_inserter(history),
                 [](double value) { return std::isfinite(value); });
    if (history.size() < kMinimumHistory) return std::nullopt;

    const auto episodes = VolatilityScan::compressionEpisodes(rolling, window, token);
    if (!episodes) return std::nullopt;

    VolatilityResult result;
    result.current = current;
    result.percentile = VolatilityScan::percentile(history, current);
    result.history = std::move(history);
    // With no compression events, expansionRate keeps its default.
    if (episodes->events > 0)
        result.expansionRate = static_cast<double>(episodes->expansions) / static_cast<double>(episodes->events);
    result.events = episodes->events;
    return result;
}

std::optional<double> strength(const std::vector<PriceBar>& bars, StrengthPeriod period,
                               std::optional<std::size_t> endingAt) {
    if (bars.empty()) return std::nullopt;
    const std::size_t end = endingAt.value_or(bars.size() - 1);
    // The end bar needs a predecessor, so a one-bar history or endingAt 0 gives nothing.
    if (end < 1 || end >= bars.size()) return std::nullopt;
    const PriceBar& last = bars[end];
    if (!isUsableClose(last.close)) return std::nullopt;

    std::size_t reference = end - 1;
    if (period != StrengthPeriod::day) {
        const Date target = period == StrengthPeriod::week ? last.date.addingSeconds(-7 * Dates::kSecondsPerDay)
                                                           : Dates::month(last.date, -*months(period));
        const auto found = index(target, bars);
        if (!found) return std::nullopt;
        reference = static_cast<std::size_t>(*found);
        // The found bar may be no more than seven days older than the target and must come
        // strictly before end, else the period is unmeasurable.
        if (target.secondsSince(bars[reference].date) > kStrengthGapLimit || reference >= end) return std::nullopt;
    }
    if (!isUsableClose(bars[reference].close)) return std::nullopt;
    // A gap of over seven days before the end bar makes every period absent, day included: the
    // first bar after a two-week halt has no return.
    if (last.date.secondsSince(bars[end - 1].date) > kStrengthGapLimit) return std::nullopt;
    const double value = last.close / bars[reference].close - 1;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace quorla::ScreeningEngine
