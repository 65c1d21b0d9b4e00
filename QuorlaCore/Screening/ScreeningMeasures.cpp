#include "Screening/ScreeningMeasures.hpp"

#include "Screening/VolatilityScan.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::ScreeningEngine {
namespace {

constexpr std::size_t kMinimumHistory = 60;

} // namespace

std::optional<VolatilityResult> volatility(const std::vector<PriceBar>& bars, bool crypto, int window,
                                           CancellationToken token) {
    if (window < 2 || bars.size() <= 4 * static_cast<std::size_t>(window)) return std::nullopt;
    const auto w = static_cast<std::size_t>(window);
    const auto rolling = VolatilityScan::rollingVolatilities(bars, crypto, window);
    const double current = rolling.back();
    if (!std::isfinite(current)) return std::nullopt;

    std::vector<double> history;
    history.reserve(rolling.size() - w);
    std::copy_if(rolling.begin(), rolling.end() - static_cast<std::ptrdiff_t>(w), std::back_inserter(history),
                 [](double value) { return std::isfinite(value); });
    if (history.size() < kMinimumHistory) return std::nullopt;

    const auto episodes = VolatilityScan::compressionEpisodes(rolling, window, token);
    if (!episodes) return std::nullopt;

    VolatilityResult result;
    result.current = current;
    result.percentile = VolatilityScan::percentile(history, current);
    result.history = std::move(history);
    if (episodes->events > 0)
        result.expansionRate = static_cast<double>(episodes->expansions) / static_cast<double>(episodes->events);
    result.events = episodes->events;
    return result;
}

} // namespace quorla::ScreeningEngine
