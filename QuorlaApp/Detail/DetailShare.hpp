#pragma once

#include "Models/Screen.hpp"
#include "Widgets/ChartShareRequest.hpp"

#include <set>
#include <string>

#include "Screening/ScreenResult.hpp"
#include "Store/ChartScale.hpp"
#include "Store/Horizon.hpp"

namespace orvanel {

struct ShareLegendEntry {
    QString text;
    AdaptiveColor color;
    double opacity = 1;
};

// The share card's legend under the projection chart: "Observed", the visible matches with their whole
// weights in their own colours, "Weighted estimate".
std::vector<ShareLegendEntry> shareLegend(const quorla::PatternResult& pattern,
                                          const std::set<std::string>& hiddenMatches);

// The view state the share image shows.
struct DetailShareState {
    Screen screen = Screen::pattern;
    quorla::ChartScale scale = quorla::ChartScale::linear;
    quorla::Horizon lookback = quorla::Horizon::sixMonths;
    quorla::Horizon forecast = quorla::Horizon::sixMonths;
    std::set<std::string> hiddenMatches;
    bool showHistorical = true;
};

// Title, summary, note, date and chart of the share card for the pane's screen; `now` dates an asset
// without bars.
ChartShareRequest detailShareRequest(const quorla::ScreenResult& result, const DetailShareState& state,
                                     quorla::Date now);

} // namespace orvanel
