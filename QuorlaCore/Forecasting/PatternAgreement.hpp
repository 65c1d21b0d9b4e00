#pragma once

#include "Forecasting/AgreementDirection.hpp"
#include "Forecasting/Match.hpp"
#include "Forecasting/WeightedCalibration.hpp"
#include "Support/ClosedRange.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorla {

class ScreenResult;

// How often the analogs' futures went up or down, and how much evidence stands behind that.
class PatternAgreement {
public:
    // The most analogs an agreement considers.
    static constexpr std::int64_t targetCount = 20;

    PatternAgreement(const std::vector<Match>& matches, const std::optional<std::vector<double>>& weights,
                     std::int64_t requiredCount, bool sourceComplete, bool allowsLegacyCalibration);

    // The agreement of no analogs.
    static PatternAgreement none(std::int64_t requiredCount = targetCount, bool allowsLegacyCalibration = true);

    const std::vector<Match>& matches() const { return matches_; }
    std::int64_t bullish() const { return bullish_; }
    std::int64_t bearish() const { return bearish_; }
    const std::vector<double>& weights() const { return weights_; }
    std::int64_t requiredCount() const { return requiredCount_; }
    bool sourceComplete() const { return sourceComplete_; }
    bool isWeighted() const { return isWeighted_; }

    std::int64_t count() const { return static_cast<std::int64_t>(matches_.size()); }
    std::int64_t flat() const { return count() - bullish_ - bearish_; }
    std::int64_t successes(AgreementDirection direction) const;

    std::optional<double> rate(AgreementDirection direction) const;
    std::optional<double> unweightedRate(AgreementDirection direction) const;
    // Through the current weighted calibration.
    std::optional<double> calibratedRate(AgreementDirection direction) const;
    std::optional<double> calibratedRate(AgreementDirection direction,
                                         const std::optional<WeightedCalibration>& calibration) const;
    std::optional<ClosedRange> wilson95(AgreementDirection direction) const;

    double effectiveCount() const;
    // Effective sample size after merging analogs whose outcome periods overlap.
    double outcomeEffectiveCount() const;
    std::int64_t distinctPeriods() const;
    bool isComplete() const;

    // The results whose agreement is complete and whose rate of the direction reaches `minimum`, best first.
    static std::vector<ScreenResult> ranked(std::vector<ScreenResult> results, AgreementDirection direction,
                                            double minimum);

private:
    std::vector<Match> matches_;
    std::int64_t bullish_ = 0;
    std::int64_t bearish_ = 0;
    std::vector<double> weights_;
    std::int64_t requiredCount_ = 0;
    bool sourceComplete_ = true;
    bool isWeighted_ = false;
    bool allowsLegacyCalibration_ = true;
    double bullishRate_ = 0;
    double bearishRate_ = 0;
};

} // namespace quorla
