#pragma once

#include "Support/Date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorla::Dates {

inline constexpr double kSecondsPerDay = 86400;

// Adds calendar months in UTC, clamping a missing day to the month's last day, keeping the time of day.
Date month(Date date, std::int64_t months);

// "yyyy-MM-dd" of the UTC day.
std::string string(Date date);

// Strict "yyyy-MM-dd": only canonical, existing days parse, to 00:00 UTC.
std::optional<Date> parse(std::string_view text);

// Whole days since 1970-01-01 UTC (floored, so days before 1970 are negative).
std::int64_t dayNumber(Date date);
Date fromDayNumber(std::int64_t day);
// 00:00 UTC of the date's day.
Date startOfDay(Date date);

} // namespace quorla::Dates
