#pragma once

#include "ChartPatterns/TechnicalBoundary.hpp"
#include "ChartPatterns/TechnicalDirection.hpp"
#include "ChartPatterns/TechnicalPatternKind.hpp"
#include "ChartPatterns/TechnicalPatternStatus.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Support/Date.hpp"
#include "Support/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// One detected formation of one asset on one timeframe. Only the scanner makes these.
struct TechnicalPattern {
    // "<asset id>|<timeframe>|<kind>|<first pivot>|<last pivot>", dates in whole seconds since 1970.
    std::string id;
    std::string assetID;
    TechnicalPatternKind kind = TechnicalPatternKind::doubleTop;
    TechnicalTimeframe timeframe = TechnicalTimeframe::daily;
    // The breakout direction once confirmed; before that the expected one.
    TechnicalDirection direction = TechnicalDirection::undecided;
    TechnicalPatternStatus status = TechnicalPatternStatus::forming;
    // Shape quality 0…100: closeness to the ideal geometry, not a probability.
    double quality = 0;
    Date start;
    Date end;
    // When the completion bar was complete, so the formation could first be known.
    Date detectableAt;
    Date asOf;
    std::optional<Date> confirmedAt;
    std::optional<Date> failedAt;
    std::optional<double> confirmationPrice;
    double upperLevel = 0;
    double lowerLevel = 0;
    double bufferFraction = 0;
    std::vector<TechnicalAnchor> anchors;
    // Upper boundary, lower boundary, then any guide lines.
    std::vector<TechnicalBoundary> boundaries;
    // Bars from the confirmation bar to the last bar.
    std::optional<std::int64_t> confirmationAge;

    // The latest event: failure, else confirmation, else detection.
    Date eventDate() const;
    bool isRecentBreakout() const;
};

void to_json(Json& json, const TechnicalPattern& pattern);
void from_json(const Json& json, TechnicalPattern& pattern);

} // namespace quorla
