#pragma once

#include "Forecasting/Match.hpp"
#include "Forecasting/PatternAgreement.hpp"
#include "Forecasting/PatternEstimate.hpp"
#include "Forecasting/StrictPatternPolicy.hpp"
#include "Support/Date.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorla {

// Everything the forecasting knows about one screened asset.
struct PatternResult {
    std::vector<Match> matches;
    std::optional<Date> queryStart;
    // The asset's own recent path, relative to the close at `queryStart`.
    std::vector<double> observedPath;
    std::optional<PatternEstimate> estimate;
    // Set by the methods that project only through an estimate: without one there is no projection.
    bool requiresWeightedEstimate = false;
    std::int64_t eligibleWindows = 0;
    std::optional<StrictPatternPolicy> strictPolicy;
    std::optional<std::int64_t> lookbackMonths;
    std::int64_t qualityCandidates = 0;
    bool usesClosestMatches = false;
    PatternAgreement agreement = PatternAgreement::none();

    const std::vector<Match>& agreementMatches() const { return agreement.matches(); }
    // The projected return shown and ranked.
    std::optional<double> projection() const;
    // The analog-only projected return.
    std::optional<double> rawProjection() const;
    // The central path the projection chart draws.
    std::vector<double> meanPath() const;
    std::vector<double> rawMeanPath() const;
    std::int64_t independentEpisodes() const { return distinctOutcomePeriods(matches); }
};

} // namespace quorla
