/*
 * Finds bars by date with a binary search, and turns bars into close paths scaled to a start bar
 * and into log z-scores for comparing windows. index and fillPath share upperBound, which needs
 * the bars sorted by ascending date. path and standardized are allocating wrappers over fillPath
 * and fillStandardized.
 */
#include "Forecasting/SeriesHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::ScreeningEngine {
namespace {

// Upper-bound search over [lo, hi): the number of bars there dated on or before `date`, plus lo.
// Written out so that a not-a-number date finds no bar, as the comparison `<=` says.
std::int64_t upperBound(std::span<const PriceBar> bars, std::int64_t lo, std::int64_t hi, Date date) {
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (bars[static_cast<std::size_t>(mid)].date <= date) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

} // namespace

std::optional<std::int64_t> index(Date onOrBefore, std::span<const PriceBar> bars) {
    const std::int64_t upper = upperBound(bars, 0, static_cast<std::int64_t>(bars.size()), onOrBefore);
    // Zero means the span is empty or every bar is dated after the date.
    if (upper == 0) return std::nullopt;
    return upper - 1;
}

void fillPath(std::span<const PriceBar> bars, std::int64_t start, std::int64_t end, std::span<double> out) {
    const auto count = static_cast<std::int64_t>(out.size());
    const Date startDate = bars[static_cast<std::size_t>(start)].date;
    // The date of `end` minus the date of `start`, in seconds, is divided into count − 1 equal
    // steps.
    const double span = bars[static_cast<std::size_t>(end)].date.secondsSince(startDate);
    const double base = bars[static_cast<std::size_t>(start)].close;
    for (std::int64_t m = 0; m < count; ++m) {
        // For example, a count of 3 over a span of twenty days samples the start date, ten days
        // later and twenty days later.
        const Date instant = startDate.addingSeconds(span * static_cast<double>(m) / static_cast<double>(count - 1));
        // Searching only start…end gives the clamped position of a search over the whole array.
        std::int64_t chosen = start;
        if (start <= end) {
            const std::int64_t upper = upperBound(bars, start, end + 1, instant);
            // The search is limited to start…end, so a sampled instant never picks a bar outside
            // the window.
            chosen = upper > start ? upper - 1 : start;
        }
        // Each value is a ratio to the close at `start`, so an unchanged price gives 1.
        out[static_cast<std::size_t>(m)] = bars[static_cast<std::size_t>(chosen)].close / base;
    }
}

std::vector<double> path(std::span<const PriceBar> bars, std::int64_t start, std::int64_t end, std::int64_t count) {
    // A zero or negative count gives an empty path and reads no bars.
    std::vector<double> result(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    if (!result.empty()) fillPath(bars, start, end, result);
    return result;
}

double fillStandardized(std::span<const double> values, std::span<double> out) {
    const std::size_t n = values.size();
    // An empty input writes nothing and returns NaN.
    if (n == 0) return std::nan("");
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = std::log(values[i]);
        sum += out[i];
    }
    const double mean = sum / static_cast<double>(n);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i) squares += (out[i] - mean) * (out[i] - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(n));
    // A flat series has a deviation of 0, so the floor of 1e-6 keeps its z-scores near 0 instead
    // of dividing by zero. For example, values {1, e} have logs {0, 1}, a mean of 0.5, a deviation
    // of 0.5 and z-scores {−1, 1}.
    const double divisor = deviation <= 1e-6 ? 1e-6 : deviation;
    for (std::size_t i = 0; i < n; ++i) out[i] = (out[i] - mean) / divisor;
    return deviation;
}

std::vector<double> standardized(std::span<const double> values) {
    std::vector<double> result(values.size());
    // The returned deviation is dropped here.
    fillStandardized(values, result);
    return result;
}

} // namespace quorla::ScreeningEngine
