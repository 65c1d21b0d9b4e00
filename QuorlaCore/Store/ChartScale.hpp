#pragma once

#include "Support/RawValue.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quorla {

// The price axis of charts; the raw value is shown and stored as the user's choice.
enum class ChartScale { linear, logarithmic };

inline constexpr std::array kAllChartScales{ChartScale::linear, ChartScale::logarithmic};

std::string_view rawValue(ChartScale scale);
inline std::string_view label(ChartScale scale) { return rawValue(scale); }

template <>
std::optional<ChartScale> fromRawValue<ChartScale>(std::string_view raw);

namespace ChartScales {
// Absent for a value the scale cannot place (not finite; 0 or less on a log axis).
std::optional<double> transform(ChartScale scale, double value);
double inverse(ChartScale scale, double value);
// Whether every value of a non-empty series can be placed.
bool supports(ChartScale scale, std::span<const double> values);
} // namespace ChartScales

} // namespace quorla
