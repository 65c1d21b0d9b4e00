/*
 * Replaces a pattern search's analog estimate with a calibrated forecast when a signal model
 * covers the horizon. The analog path is blended in log space with the asset class's median drift.
 * Bands come from the target's twelve-month volatility, and bullish and bearish probabilities are
 * added. Without a valid model, or without a configuration that can be evaluated, the pattern is
 * returned untouched. Once a configuration is chosen, missing inputs drop the estimate and flag
 * the pattern as needing a weighted estimate.
 */
#include "Forecasting/SignalForecast.hpp"

#include "Forecasting/SignalFeatures.hpp"

#include <algorithm>
#include <cmath>

namespace quorla::SignalForecast {
namespace {

// Configurations beyond "3", "6" and "12" escape the model's validity rules; refuse those that cannot be evaluated.
bool canEvaluate(const SignalModel::Configuration& configuration) {
    // medianLogReturns is indexed by a class's position in kAllAssetClasses, so it needs one entry
    // per class.
    if (configuration.medianLogReturns.size() < kAllAssetClasses.size()) return false;
    for (const char* name : {"bullish", "bearish"}) {
        const auto it = configuration.classifiers.find(name);
        if (it == configuration.classifiers.end()) return false;
        const auto& c = it->second;
        // Each classifier needs a center, a deviation and a coefficient for every one of the 30
        // features.
        if (std::min({c.center.size(), c.std.size(), c.coefficients.size()}) < SignalFeatures::kCount) return false;
    }
    return true;
}

std::size_t classPosition(AssetClass category) {
    return static_cast<std::size_t>(std::find(kAllAssetClasses.begin(), kAllAssetClasses.end(), category) -
                                    kAllAssetClasses.begin());
}

} // namespace

Evaluation evaluate(PatternResult pattern, const Asset& target, const Asset* market, Horizon forecast,
                    const std::optional<SignalModel>& model) {
    if (!model || !model->isValid()) return {std::move(pattern), std::nullopt};
    // Configurations are keyed by the horizon's raw value written as text.
    const auto configurationEntry = model->horizons.find(std::to_string(rawValue(forecast)));
    if (configurationEntry == model->horizons.end() || !canEvaluate(configurationEntry->second))
        return {std::move(pattern), std::nullopt};
    const auto& configuration = configurationEntry->second;

    // The pattern is moved into the result, so refuse must be the last use of it.
    const auto refuse = [&pattern] {
        pattern.estimate.reset();
        pattern.requiresWeightedEstimate = true;
        return Evaluation{std::move(pattern), std::nullopt};
    };
    if (!pattern.estimate || !pattern.agreement.isComplete()) return refuse();
    const auto features = SignalFeatures::make(target, market);
    if (!features) return refuse();
    // Bands are keyed by the class's raw name, and a class without a band is refused.
    const auto bandEntry = configuration.bands.find(std::string(rawValue(target.category)));
    if (bandEntry == configuration.bands.end()) return refuse();
    const auto& band = bandEntry->second;
    // This is a copy, because pattern.estimate is replaced further down.
    const std::vector<double> unshrunk = pattern.estimate->unshrunkPath;
    const std::size_t n = unshrunk.size();
    // At least two points are needed because `last` = n − 1 is a divisor.
    if (n < 2) return refuse();

    const double w = model->analogWeight;
    const double medianDrift = configuration.medianLogReturns[classPosition(target.category)];
    const double vol12 = (*features)[SignalFeatures::kVol12Index];
    const double volatility = vol12 >= 0.05 ? std::min(vol12, 2.0) : 0.05;
    // The volatility is held within 0.05…2.0 and scaled by the square root of the raw horizon over
    // 12. For example, a vol12 of 0.3 and a horizon of 3 give a sigma of 0.3 × 0.5 = 0.15.
    const double sigma = volatility * std::sqrt(rawValue(forecast) / 12.0);

    std::vector<double> logPath(n);
    PatternEstimate estimate;
    estimate.path.resize(n);
    estimate.lowerPath.resize(n);
    estimate.upperPath.resize(n);
    const double last = static_cast<double>(n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const double elapsed = static_cast<double>(k) / last;
        // The median drift, spread evenly over the path, takes a 1 − w share, and the analog log
        // path takes w. For example, with w = 0.6, a drift of 0.04, n = 3 and k = 2 on an analog
        // value of 1.1, the result is 0.016 + 0.0572, giving about 1.076.
        logPath[k] = (1 - w) * medianDrift * static_cast<double>(k) / last + w * std::log(unshrunk[k]);
        estimate.path[k] = std::exp(logPath[k]);
        // A point that is not finite or not positive drops the estimate without the
        // weighted-estimate flag that refuse sets.
        if (!(std::isfinite(estimate.path[k]) && estimate.path[k] > 0)) {
            pattern.estimate.reset();
            return {std::move(pattern), std::nullopt};
        }
        // The bands widen with the square root of the elapsed fraction, so at k = 0 they equal the
        // path.
        estimate.lowerPath[k] = std::exp(logPath[k] + band.pathLower * sigma * std::sqrt(elapsed));
        estimate.upperPath[k] = std::exp(logPath[k] + band.pathUpper * sigma * std::sqrt(elapsed));
    }
    // The endpoint range uses the full sigma with its own multipliers, separate from the path
    // bands.
    estimate.endpointRange = ClosedRange{std::exp(logPath.back() + band.endpointLower * sigma),
                                         std::exp(logPath.back() + band.endpointUpper * sigma)};
    estimate.unshrunkPath = unshrunk;
    estimate.analogWeight = w;
    estimate.label = "Calibrated forecast";
    // The agreement and peer paths are taken from the analog estimate before the assignment below
    // replaces it.
    estimate.agreement = pattern.estimate->agreement;
    estimate.peerPaths = pattern.estimate->peerPaths;
    pattern.estimate = std::move(estimate);

    double bullish = configuration.classifiers.at("bullish").probability(*features);
    double bearish = configuration.classifiers.at("bearish").probability(*features);
    // When the two probabilities add up to more than 1, both are scaled by their sum: 0.7 and 0.5
    // become about 0.583 and 0.417.
    if (bullish + bearish > 1) {
        const double sum = bullish + bearish;
        bullish /= sum;
        bearish /= sum;
    }
    return {std::move(pattern), SignalSummary{bullish, bearish, configuration.calibrationCount, w}};
}

} // namespace quorla::SignalForecast
