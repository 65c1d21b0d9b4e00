#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

// One source's verdict in the signal confluence; the raw value is also the label and the JSON form.
enum class ConfluenceStance { bullish, bearish, neutral, mixed, inactive, unavailable };

inline constexpr std::array kAllConfluenceStances{ConfluenceStance::bullish,  ConfluenceStance::bearish,
                                                  ConfluenceStance::neutral,  ConfluenceStance::mixed,
                                                  ConfluenceStance::inactive, ConfluenceStance::unavailable};

std::string_view rawValue(ConfluenceStance stance);
inline std::string_view label(ConfluenceStance stance) { return rawValue(stance); }

template <>
std::optional<ConfluenceStance> fromRawValue<ConfluenceStance>(std::string_view raw);

void to_json(Json& json, const ConfluenceStance& stance);
void from_json(const Json& json, ConfluenceStance& stance);

} // namespace quorla
