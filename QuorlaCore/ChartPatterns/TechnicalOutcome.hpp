#pragma once

#include "ChartPatterns/TechnicalDirection.hpp"
#include "ChartPatterns/TechnicalPatternKind.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Store/AssetClass.hpp"
#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <string>

namespace quorla {

// One formation recognised by the walk-forward replay and what followed it.
struct TechnicalOutcome {
    std::string assetID;
    AssetClass category = AssetClass::stocks;
    std::string patternID;
    TechnicalPatternKind kind = TechnicalPatternKind::doubleTop;
    TechnicalTimeframe timeframe = TechnicalTimeframe::daily;
    // At confirmation.
    TechnicalDirection direction = TechnicalDirection::undecided;
    Date recognizedAt;
    // The first bar after the confirmation bar, and the bar `outcomeBars` after it.
    Date entryDate;
    Date exitDate;
    double quality = 0;
    // Exit close ÷ entry close − 1.
    double returnFraction = 0;
    // A close up to the exit went back through the guide line by more than the buffer.
    bool failedBreakout = false;
};

void to_json(OrderedJson& json, const TechnicalOutcome& outcome);
void from_json(const Json& json, TechnicalOutcome& outcome);

} // namespace quorla
