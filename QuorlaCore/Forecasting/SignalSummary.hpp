#pragma once

#include "Forecasting/AgreementDirection.hpp"

#include <cstdint>

namespace quorla {

// The calibrated signal of one screened asset.
struct SignalSummary {
    double bullishProbability = 0;
    double bearishProbability = 0;
    std::int64_t calibrationCount = 0;
    double analogWeight = 0;

    double probability(AgreementDirection direction) const {
        return direction == AgreementDirection::bearish ? bearishProbability : bullishProbability;
    }
};

} // namespace quorla
