#pragma once

#include "Widgets/ChartShareRequest.hpp"

#include "ChartPatterns/TechnicalAssetScan.hpp"
#include "ChartPatterns/TechnicalPattern.hpp"
#include "Store/ChartScale.hpp"

namespace orvanel {

class TechnicalPatternChart;

// The formation chart as the detail pane draws it: the formation over its timeframe's closes, the newer
// daily closes dashed, on the given scale.
TechnicalPatternChart* formationChart(const quorla::TechnicalPattern& pattern, const quorla::TechnicalAssetScan& scan,
                                      quorla::ChartScale scale, QWidget* parent = nullptr);

// What sharing a formation puts on the card: "Head and shoulders · Confirmed", the closes, scale and
// direction, the fixed note, the last daily close's date (now when there is none) and the pane's chart.
ChartShareRequest formationShareRequest(const quorla::TechnicalPattern& pattern, const quorla::TechnicalAssetScan& scan,
                                        quorla::ChartScale scale);

} // namespace orvanel
