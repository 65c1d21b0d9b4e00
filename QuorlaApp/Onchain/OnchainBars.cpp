/*
 * Turns raw on-chain candle arrays into drawable bars and picks the formation and colour a chart
 * overlays. onchainBars first keeps candles that pass drawable. For any hours value other than 1,
 * it groups them into fixed four-hour UTC windows by whole-second start time. It emits a bar only
 * for a window holding one candle at each of its four hours. onchainPattern and
 * onchainFormationColor take a null pointer as no analysis or no formation.
 */
#include "Onchain/OnchainBars.hpp"

#include "Widgets/SystemColors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>

namespace orvanel {

using quorla::OnchainToken;

namespace {

// Four hours in seconds: 4 × 3600.
constexpr std::int64_t kWindow = 14400;

// A NaN or infinity anywhere excludes the candle, as does a close (index 4) that is not positive.
bool drawable(const std::vector<double>& candle) {
    return candle.size() == 6 && std::all_of(candle.begin(), candle.end(), [](double v) { return std::isfinite(v); }) &&
           candle[4] > 0;
}

// Whole seconds toward zero; none beyond the range where every whole second is a double (±2^53).
std::optional<std::int64_t> wholeSeconds(double time) {
    // The negated test also rejects NaN. A time of 1.5e16 lies beyond 2^53 (about 9.007e15) and
    // gives none.
    if (!(std::abs(time) <= 0x1p53)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(time));
}

// Integer division rounding toward zero, as the window key is defined.
std::int64_t windowKey(std::int64_t seconds) { return seconds / kWindow * kWindow; }

} // namespace

std::vector<std::vector<double>> onchainBars(const std::vector<std::vector<double>>& candles, int hours) {
    std::vector<std::vector<double>> valid;
    std::copy_if(candles.begin(), candles.end(), std::back_inserter(valid), drawable);
    if (hours == 1) return valid;

    // std::map orders windows by key, so bars come out in time order.
    std::map<std::int64_t, std::vector<const std::vector<double>*>> windows;
    for (const auto& candle : valid)
        if (const auto seconds = wholeSeconds(candle[0])) windows[windowKey(*seconds)].push_back(&candle);

    std::vector<std::vector<double>> bars;
    for (auto& [key, group] : windows) {
        // A window with three candles, or with a duplicate fifth, is dropped.
        if (group.size() != 4) continue;
        std::stable_sort(group.begin(), group.end(), [](const auto* a, const auto* b) { return (*a)[0] < (*b)[0]; });
        bool complete = true;
        for (std::size_t i = 0; i < 4; ++i)
            complete = complete && wholeSeconds((*group[i])[0]) == key + static_cast<std::int64_t>(i) * 3600;
        if (!complete) continue;
        double high = (*group[0])[2], low = (*group[0])[3], volume = 0;
        for (const auto* candle : group) {
            high = std::max(high, (*candle)[2]);
            low = std::min(low, (*candle)[3]);
            volume += (*candle)[5];
        }
        // Open comes from the first hour and close from the fourth. High and low are the extremes
        // of all four, and volume is their sum.
        bars.push_back({static_cast<double>(key), (*group[0])[1], high, low, (*group[3])[4], volume});
    }
    return bars;
}

const OnchainToken::Pattern* onchainPattern(const OnchainToken::Analysis* analysis, const std::string& choice) {
    if (!analysis || !analysis->patterns || analysis->patterns->empty() || choice == "none") return nullptr;
    const auto& patterns = *analysis->patterns;
    const auto first = [&](auto predicate) -> const OnchainToken::Pattern* {
        const auto found = std::find_if(patterns.begin(), patterns.end(), predicate);
        return found == patterns.end() ? nullptr : &*found;
    };
    // An exact kind match wins even when its status is "Failed".
    if (const auto* chosen = first([&](const auto& p) { return p.kind == choice; })) return chosen;
    if (const auto* bullish = first([](const auto& p) { return p.direction == "Bullish" && p.status != "Failed"; }))
        return bullish;
    if (const auto* live = first([](const auto& p) { return p.status != "Failed"; })) return live;
    // Reached when every formation has failed.
    return &patterns.front();
}

AdaptiveColor onchainFormationColor(const OnchainToken::Pattern* pattern) {
    // A null pattern falls through to mint.
    if (pattern && pattern->direction == "Bearish") return Palette::down;
    if (pattern && pattern->direction == "Undecided") return SystemColors::blue;
    return Palette::mint;
}

} // namespace orvanel
