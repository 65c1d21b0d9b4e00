/*
 * Declares the three-way breakout direction of a formation, together with its text form, lookup
 * from text, numeric sign and JSON conversion.
 */
#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

// The way a formation breaks, or is expected to.
enum class TechnicalDirection { bullish, bearish, undecided };

// Every case in declaration order, for iterating over all directions.
inline constexpr std::array kAllTechnicalDirections{TechnicalDirection::bullish, TechnicalDirection::bearish,
                                                    TechnicalDirection::undecided};

std::string_view rawValue(TechnicalDirection direction);
// The label is the raw text itself, so the displayed and stored text cannot differ.
inline std::string_view label(TechnicalDirection direction) { return rawValue(direction); }

template <>
std::optional<TechnicalDirection> fromRawValue<TechnicalDirection>(std::string_view raw);

// +1 bullish, −1 bearish, 0 undecided.
double sign(TechnicalDirection direction);

void to_json(Json& json, const TechnicalDirection& direction);
void from_json(const Json& json, TechnicalDirection& direction);

} // namespace quorla
