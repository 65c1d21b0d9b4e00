/*
 * Keeps every per-timeframe constant in one table row indexed by the enum value, and exposes each
 * column through its own accessor. The replay reads the bar counts and the gap limit from here,
 * and TechnicalPattern reads the recent-bar limit. The raw name serves as the display label, the
 * lookup text and the JSON value.
 */
#include "ChartPatterns/TechnicalTimeframe.hpp"

#include "ChartPatterns/RawValueLookup.hpp"

#include <string>

namespace quorla {

namespace {

struct TimeframeRules {
    std::string_view raw;
    std::int64_t minimumBars;
    std::int64_t windowBars;
    std::int64_t outcomeBars;
    double maximumGapDays;
    std::int64_t recentBars;
    std::int64_t maximumAge;
    std::string_view observationLabel;
    std::string_view completionNote;
};

// Rows follow the enum order daily, threeDay, weekly. Longer bars need fewer of them: daily keeps
// a 420-bar window and measures outcomes over 20 bars, while weekly keeps 200 and measures over 4.
constexpr std::array<TimeframeRules, 3> kRules{{
    {"Daily", 60, 420, 20, 12.0, 5, 40, "daily observations", "Daily closes · refreshes with market data"},
    {"3 Day", 40, 280, 7, 18.0, 3, 20, "completed 3-day bars",
     "Three daily observations per bar · incomplete group excluded"},
    {"Weekly", 30, 200, 4, 24.0, 2, 12, "completed weeks", "Completed ISO weeks only · open week excluded"},
}};

// Expects a declared timeframe, and the enum value is the row index.
const TimeframeRules& rules(TechnicalTimeframe timeframe) { return kRules[static_cast<std::size_t>(timeframe)]; }

} // namespace

std::string_view rawValue(TechnicalTimeframe timeframe) { return rules(timeframe).raw; }

template <>
std::optional<TechnicalTimeframe> fromRawValue<TechnicalTimeframe>(std::string_view raw) {
    return caseWithRawValue(kAllTechnicalTimeframes, raw);
}

std::int64_t minimumBars(TechnicalTimeframe timeframe) { return rules(timeframe).minimumBars; }
std::int64_t windowBars(TechnicalTimeframe timeframe) { return rules(timeframe).windowBars; }
std::int64_t outcomeBars(TechnicalTimeframe timeframe) { return rules(timeframe).outcomeBars; }
// The replay multiplies this by the seconds per day, so daily bars may be at most 12 days apart.
double maximumGapDays(TechnicalTimeframe timeframe) { return rules(timeframe).maximumGapDays; }
std::int64_t recentBars(TechnicalTimeframe timeframe) { return rules(timeframe).recentBars; }
std::int64_t maximumAge(TechnicalTimeframe timeframe) { return rules(timeframe).maximumAge; }
std::string_view observationLabel(TechnicalTimeframe timeframe) { return rules(timeframe).observationLabel; }
std::string_view completionNote(TechnicalTimeframe timeframe) { return rules(timeframe).completionNote; }

void to_json(Json& json, const TechnicalTimeframe& timeframe) { json = std::string(rawValue(timeframe)); }

void from_json(const Json& json, TechnicalTimeframe& timeframe) {
    // Unrecognized text fails, with "Unknown timeframe" passed as the message.
    timeframe = decodedRawValue<TechnicalTimeframe>(json, "Unknown timeframe");
}

} // namespace quorla
