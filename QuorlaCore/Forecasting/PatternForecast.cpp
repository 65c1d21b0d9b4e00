/*
 * Builds the plain projection from exactly three equal-length, positive, finite analog outcomes.
 * At each step it combines the analogs into a log-space centre: the log of the mean price for
 * legacy, otherwise the median of the logs. For risk, each log is scaled by the analog's riskScale
 * first. The centre is blended with a linear anchor by analogWeight. drift supplies that anchor
 * from the asset's own long-run growth.
 */
#include "Forecasting/PatternForecast.hpp"

#include "Forecasting/SeriesHelpers.hpp"
#include "Store/Dates.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorla::PatternForecast {

std::optional<PatternEstimate> estimate(const PatternResult& result, const Asset& target, Horizon forecast,
                                        const PatternPolicy& policy) {
    const auto& matches = result.matches;
    if (matches.size() != 3) return std::nullopt;
    const std::size_t n = matches[0].forwardPath.size();
    if (n < 2) return std::nullopt;
    for (const auto& match : matches) {
        if (match.forwardPath.size() != n) return std::nullopt;
        for (const double value : match.forwardPath)
            if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
    }

    // "robust" is neither flag, so it takes the median of unscaled logs.
    const bool riskScaled = policy.method == "risk";
    const bool legacy = policy.method == "legacy";
    const auto scaledLog = [&](const Match& match, std::size_t t) {
        return std::log(match.forwardPath[t]) * (riskScaled ? match.riskScale : 1.0);
    };
    // Any anchor other than "drift" leans toward zero growth.
    const double d = policy.anchor == "drift" ? drift(target.bars, forecast) : 0;
    // A NaN weight becomes 0, which puts all the weight on the anchor.
    const double w = std::isnan(policy.analogWeight) ? 0 : std::clamp(policy.analogWeight, 0.0, 1.0);

    PatternEstimate estimate;
    estimate.path.reserve(n);
    estimate.unshrunkPath.reserve(n);
    for (std::size_t t = 0; t < n; ++t) {
        double centre;
        if (legacy) {
            centre = std::log((matches[0].forwardPath[t] + matches[1].forwardPath[t] + matches[2].forwardPath[t]) / 3);
        } else {
            const double logs[] = {scaledLog(matches[0], t), scaledLog(matches[1], t), scaledLog(matches[2], t)};
            centre = median(logs);
        }
        // The anchor grows linearly from 0 at the first step to d at the last. With w = 0.5,
        // centre = 0.1, d = 0.04 and n = 5, the last step is exp(0.05 + 0.02) ≈ 1.0725.
        estimate.path.push_back(std::exp(w * centre + (1 - w) * d * static_cast<double>(t) / static_cast<double>(n - 1)));
        estimate.unshrunkPath.push_back(std::exp(centre));
    }
    std::int64_t rising = 0;
    // A final scaled log of exactly 0 counts as not rising.
    for (const auto& match : matches) rising += scaledLog(match, n - 1) > 0 ? 1 : 0;
    // Agreement is the size of the majority side, so one riser of three gives 2.
    estimate.agreement = std::max(rising, 3 - rising);
    estimate.label = legacy ? "Original analog mean" : "Calibrated pattern estimate";
    estimate.analogWeight = w;
    return estimate;
}

double drift(std::span<const PriceBar> bars, Horizon forecast) {
    if (bars.empty()) return 0;
    const PriceBar& last = bars.back();
    if (!(last.close > 0)) return 0;
    // The start is the bar 120 months before the last one. When no index comes back, the first bar
    // is used.
    const auto start = ScreeningEngine::index(Dates::month(last.date, -120), bars).value_or(0);
    const PriceBar& first = bars[static_cast<std::size_t>(start)];
    if (!(first.close > 0)) return 0;
    const double years = last.date.secondsSince(first.date) / 31'557'600;
    // Less than a year of history yields no drift.
    if (!(years >= 1)) return 0;
    // A close that doubled over 10 years gives ln 2 / 10 ≈ 0.069 a year, which scales to ≈ 0.017
    // over a 3-month horizon.
    const double annual = std::clamp(std::log(last.close / first.close) / years, -0.3, 0.3);
    return annual * rawValue(forecast) / 12;
}

double median(std::span<const double> values) {
    if (values.empty()) return 0;
    std::vector<double> sorted(values.begin(), values.end());
    // Not-a-number sorts last, keeping the ordering strict.
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const std::size_t middle = sorted.size() / 2;
    // Even counts average the two middle values, so [1, 3, 4, 9] gives 3.5.
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

} // namespace quorla::PatternForecast
