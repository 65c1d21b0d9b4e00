#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace quorla {

// Return periods of the relative-strength screen; the raw value is a length in days.
enum class StrengthPeriod { day = 1, week = 7, month = 30, quarter = 90, halfYear = 180 };

inline constexpr std::array kAllStrengthPeriods{StrengthPeriod::day, StrengthPeriod::week, StrengthPeriod::month,
                                                StrengthPeriod::quarter, StrengthPeriod::halfYear};

constexpr int rawValue(StrengthPeriod period) { return static_cast<int>(period); }
std::string_view label(StrengthPeriod period);
// Calendar months used for the longer periods; absent for 1D and 7D.
std::optional<int> months(StrengthPeriod period);

template <>
std::optional<StrengthPeriod> fromRawValue<StrengthPeriod>(std::int64_t raw);

void to_json(Json& json, const StrengthPeriod& period);
void from_json(const Json& json, StrengthPeriod& period);

} // namespace quorla
