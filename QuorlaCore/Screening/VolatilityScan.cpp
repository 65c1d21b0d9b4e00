/*
 * Measures volatility compression. rollingVolatilities turns closes into annualised deviations of
 * each run of `window` log returns, and percentile ranks one value among others by mid-rank.
 * compressionEpisodes steps through the rolling series, counting low-percentile points and those
 * followed by a markedly higher run. Each tested point is ranked only against earlier runs that
 * share no bar with it; these are kept in a Fenwick tree over the distinct sorted values and
 * checked with the same tie tests and midRank as percentile.
 */
#include "Screening/VolatilityScan.hpp"

#include "Store/Dates.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::VolatilityScan {
namespace {

// A longer gap leaves the return NaN, so every run containing it is NaN.
constexpr double kMaximumReturnGapDays = 10;
constexpr int kMinimumPrior = 60;
constexpr int kScanStart = 60;
constexpr int kScanStep = 5;
constexpr double kCompressionPercentile = 10;
constexpr double kExpansionFactor = 1.5;
constexpr double kBaseFloor = 1e-9;

// The two tests of the mid-rank percentile; the fast scan answers them by binary search, so both must
// be monotone over sorted values: below is a prefix, tied is one contiguous run.
bool isBelow(double value, double x) { return value < x - kTieTolerance; }
bool isTied(double value, double x) { return std::fabs(value - x) <= kTieTolerance; }

// 60 earlier values, 3 below and 2 tied, give 5 + 1.67 = 6.67.
double midRank(std::size_t below, std::size_t tied, std::size_t count) {
    const double n = static_cast<double>(count);
    return 100.0 * static_cast<double>(below) / n + 50.0 * static_cast<double>(tied) / n;
}

class FenwickCounts {
public:
    explicit FenwickCounts(std::size_t size) : tree_(size + 1, 0) {}
    void add(std::size_t position) {
        // Positions are shifted to 1-based; i & (~i + 1) is the lowest set bit of i.
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
        ++total_;
    }
    // Number of added positions below `end`.
    std::size_t countBelow(std::size_t end) const {
        std::size_t sum = 0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1)) sum += tree_[i];
        return sum;
    }
    std::size_t total() const { return total_; }

private:
    std::vector<std::size_t> tree_;
    std::size_t total_ = 0;
};

} // namespace

std::vector<double> rollingVolatilities(const std::vector<PriceBar>& bars, bool crypto, int window) {
    // One factor for crypto, another for all other classes.
    const double annualisation = crypto ? 19.1049731745428 : 15.874507866387544;
    const std::size_t n = bars.size();
    const auto w = static_cast<std::size_t>(window);
    if (n < 2 || n - 1 < w) return {};

    std::vector<double> returns(n - 1, std::nan(""));
    for (std::size_t i = 1; i < n; ++i) {
        const double previous = bars[i - 1].close, close = bars[i].close;
        // A non-positive or non-finite close leaves the return NaN.
        const bool valid = previous > 0 && std::isfinite(previous) && close > 0 && std::isfinite(close);
        if (valid && bars[i].date.secondsSince(bars[i - 1].date) / Dates::kSecondsPerDay <= kMaximumReturnGapDays)
            returns[i - 1] = std::log(close / previous);
    }

    // One slot per run: 100 bars give 99 returns and, with window 20, 80 runs.
    std::vector<double> rolling(n - w, std::nan(""));
    for (std::size_t start = 0; start + w <= returns.size(); ++start) {
        const auto first = returns.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = first + static_cast<std::ptrdiff_t>(w);
        // Any NaN return leaves the whole run NaN.
        if (!std::all_of(first, last, [](double r) { return std::isfinite(r); })) continue;
        double sum = 0;
        for (auto it = first; it != last; ++it) sum += *it;
        const double mean = sum / static_cast<double>(w);
        double squares = 0;
        for (auto it = first; it != last; ++it) squares += (*it - mean) * (*it - mean);
        rolling[start] = annualisation * std::sqrt(squares / static_cast<double>(w - 1));
    }
    return rolling;
}

double percentile(const std::vector<double>& values, double x) {
    std::size_t below = 0, tied = 0;
    for (const double value : values) {
        if (isBelow(value, x)) ++below;
        if (isTied(value, x)) ++tied;
    }
    return midRank(below, tied, values.size());
}

std::optional<Episodes> compressionEpisodes(const std::vector<double>& rolling, int window, CancellationToken token) {
    Episodes episodes;
    const auto count = static_cast<std::ptrdiff_t>(rolling.size());
    const std::ptrdiff_t w = window;
    // Each tested b needs the run at b + w, which starts where the run of b ends; a series too
    // short for one test gives zero events, not nullopt.
    const std::ptrdiff_t scanEnd = count - w;
    if (scanEnd < kScanStart + 1) return episodes;

    std::vector<double> sorted;
    sorted.reserve(rolling.size());
    for (const double value : rolling)
        if (std::isfinite(value)) sorted.push_back(value);
    std::sort(sorted.begin(), sorted.end());
    // Positions index the distinct values; repeated values add to the same position and still
    // count.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    FenwickCounts prior(sorted.size());
    std::ptrdiff_t inserted = 0;

    std::ptrdiff_t nextAllowed = kScanStart;
    for (std::ptrdiff_t b = kScanStart; b < scanEnd; b += kScanStep) {
        if (token.stop_requested()) return std::nullopt;
        const double value = rolling[static_cast<std::size_t>(b)];
        const double following = rolling[static_cast<std::size_t>(b + w)];
        // A skipped point inserts nothing; the loop below catches up to b - w at the next tested
        // point.
        if (b < nextAllowed || !std::isfinite(value) || !std::isfinite(following)) continue;

        // The earlier values are the runs that end before the run of position b begins.
        for (; inserted < b - w; ++inserted) {
            const double earlier = rolling[static_cast<std::size_t>(inserted)];
            if (!std::isfinite(earlier)) continue;
            prior.add(static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), earlier) - sorted.begin()));
        }
        if (prior.total() < static_cast<std::size_t>(kMinimumPrior)) continue;

        const auto position = [&](auto predicate) {
            return static_cast<std::size_t>(std::partition_point(sorted.begin(), sorted.end(), predicate) - sorted.begin());
        };
        // On the sorted distinct values, [0, belowEnd) is below and [tiedBegin, tiedEnd) is tied;
        // the tree counts the earlier runs in each range.
        const std::size_t belowEnd = position([&](double v) { return isBelow(v, value); });
        const std::size_t tiedBegin = position([&](double v) { return v < value && !isTied(v, value); });
        const std::size_t tiedEnd = position([&](double v) { return v < value || isTied(v, value); });
        const std::size_t below = prior.countBelow(belowEnd);
        const std::size_t tied = prior.countBelow(tiedEnd) - prior.countBelow(tiedBegin);

        if (midRank(below, tied, prior.total()) <= kCompressionPercentile) {
            ++episodes.events;
            if (following >= kExpansionFactor * std::max(value, kBaseFloor)) ++episodes.expansions;
            // The next test waits until the following run of this point has ended.
            nextAllowed = b + 2 * w;
        }
    }
    return episodes;
}

} // namespace quorla::VolatilityScan
