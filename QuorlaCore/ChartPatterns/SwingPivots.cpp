/*
 * Turns log closes into an alternating list of swing highs and lows and measures local noise.
 * `swingAt` tests one bar against radius neighbours on each side, and `appendPivot` keeps the list
 * alternating while dropping small moves. `pivots` runs both over every bar that has its
 * neighbours, and `localNoise` gives a median recent change and the breakout buffer derived from
 * it.
 */
#include "ChartPatterns/FormationDetectors.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorla::ChartPatternScanner::detail {

std::optional<Pivot> swingAt(std::span<const double> y, std::int64_t i, std::int64_t radius) {
    const double value = y[i];
    bool high = true;
    bool low = true;
    // The caller must keep i − radius and i + radius in range; the loop stops once neither kind
    // can hold.
    for (std::int64_t k = 1; k <= radius && (high || low); ++k) {
        const double before = y[i - k];
        const double after = y[i + k];
        // Strict on the left, inclusive on the right: a plateau yields its first bar.
        high = high && before < value && after <= value;
        low = low && before > value && after >= value;
    }
    // With radius 0 both flags stay true and the bar counts as a high.
    if (high) return Pivot{i, value, true};
    if (low) return Pivot{i, value, false};
    return std::nullopt;
}

void appendPivot(std::vector<Pivot>& list, const Pivot& pivot, double prominence) {
    if (list.empty()) {
        list.push_back(pivot);
        return;
    }
    Pivot& last = list.back();
    if (last.high == pivot.high) {
        // Of two alike pivots, only a strictly more extreme one replaces the last, so ties keep
        // the earlier bar.
        if (pivot.high ? pivot.y > last.y : pivot.y < last.y) last = pivot;
        return;
    }
    // With prominence 0.006, a low 0.004 under the last high is dropped.
    if (std::abs(last.y - pivot.y) < prominence) return;
    list.push_back(pivot);
}

std::vector<Pivot> pivots(std::span<const double> y, std::int64_t radius, double prominence) {
    const auto n = static_cast<std::int64_t>(y.size());
    std::vector<Pivot> list;
    if (2 * radius >= n) return list;
    for (std::int64_t i = radius; i <= n - radius - 1; ++i)
        if (const auto pivot = swingAt(y, i, radius)) appendPivot(list, *pivot, prominence);
    return list;
}

LocalNoise localNoise(std::span<const double> y, std::int64_t f) {
    std::array<double, 31> changes{};
    std::size_t count = 0;
    // Takes up to 31 changes, from bar max(f − 30, 1) through f.
    for (std::int64_t t = std::max<std::int64_t>(f - 30, 1); t <= f; ++t) changes[count++] = std::abs(y[t] - y[t - 1]);
    std::sort(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(count));
    // Upper middle value for an even count.
    const double median = count > 0 ? changes[count / 2] : 0;
    const double noise = std::max(median, 0.002);
    // Noise is floored at 0.002, and the buffer is 35% of the noise kept within 0.002–0.025; noise
    // 0.02 gives a buffer of 0.007.
    return {noise, std::max(std::min(0.35 * noise, 0.025), 0.002)};
}

} // namespace quorla::ChartPatternScanner::detail
