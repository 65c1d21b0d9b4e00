#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorla {

// The bar timeframe of a chart-pattern scan.
enum class TechnicalTimeframe { daily, threeDay, weekly };

inline constexpr std::array kAllTechnicalTimeframes{TechnicalTimeframe::daily, TechnicalTimeframe::threeDay,
                                                    TechnicalTimeframe::weekly};

std::string_view rawValue(TechnicalTimeframe timeframe);
inline std::string_view label(TechnicalTimeframe timeframe) { return rawValue(timeframe); }

template <>
std::optional<TechnicalTimeframe> fromRawValue<TechnicalTimeframe>(std::string_view raw);

// Fewest bars with which an asset is scanned at all.
std::int64_t minimumBars(TechnicalTimeframe timeframe);
// Most recent bars that a scan keeps and detects on.
std::int64_t windowBars(TechnicalTimeframe timeframe);
// Bars after recognition over which the replay measures an outcome.
std::int64_t outcomeBars(TechnicalTimeframe timeframe);
// Longest calendar gap between consecutive bars of an eligible window.
double maximumGapDays(TechnicalTimeframe timeframe);
// Bars since confirmation during which a breakout still counts as recent.
std::int64_t recentBars(TechnicalTimeframe timeframe);
// Oldest completion, in bars before the window's last bar, that detection still examines.
std::int64_t maximumAge(TechnicalTimeframe timeframe);
// Unit words printed after a count of bars.
std::string_view observationLabel(TechnicalTimeframe timeframe);
// How bars of the timeframe are formed.
std::string_view completionNote(TechnicalTimeframe timeframe);

void to_json(Json& json, const TechnicalTimeframe& timeframe);
void from_json(const Json& json, TechnicalTimeframe& timeframe);

} // namespace quorla
