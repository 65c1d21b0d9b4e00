#pragma once

#include "ChartPatterns/TechnicalEvidenceMetric.hpp"
#include "ChartPatterns/TechnicalOutcome.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Store/Asset.hpp"
#include "Support/Cancellation.hpp"
#include "Support/Date.hpp"

#include <vector>

// Walk-forward replay of the chart-pattern detector: each step sees only the bars that existed then.
namespace quorla::TechnicalPatternReplay {

// Formations confirmed by the newest bar of a step between `start` and `end`, with their return over the
// timeframe's outcome bars; in step order, and in the detector's order within a step. A stop request ends the
// run at the next step with the outcomes gathered so far.
std::vector<TechnicalOutcome> run(const Asset& asset, TechnicalTimeframe timeframe, Date start, Date end,
                                  double minimumQuality, CancellationToken stop = {});

// One metric per timeframe and kind that has outcomes: timeframes in order, kinds in declaration order.
std::vector<TechnicalEvidenceMetric> summarize(const std::vector<TechnicalOutcome>& outcomes);

} // namespace quorla::TechnicalPatternReplay
