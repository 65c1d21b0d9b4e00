/*
 * Converts between Date, UTC day numbers and "yyyy-MM-dd" text, and adds calendar months. Every
 * conversion goes through dayNumber's floored division and the date library's civil calendar on
 * sys_days, so all of it is UTC with no time zones.
 */
#include "Store/Dates.hpp"

#include <date/date.h>

#include <cmath>
#include <cstdio>

namespace quorla::Dates {
namespace {

date::sys_days sysDays(std::int64_t day) { return date::sys_days{date::days{day}}; }

// Empty text counts as not digits, so an empty field cannot parse as zero.
bool isDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Only called on text already checked to be 2 or 4 digits, so the value stays small.
int toInt(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

} // namespace

std::int64_t dayNumber(Date date) {
    // Flooring maps a moment one second before 1970 to day -1, not 0.
    return static_cast<std::int64_t>(std::floor(date.unixSeconds() / kSecondsPerDay));
}

Date fromDayNumber(std::int64_t day) { return Date::fromUnixSeconds(static_cast<double>(day) * kSecondsPerDay); }

Date startOfDay(Date date) { return fromDayNumber(dayNumber(date)); }

Date month(Date date, std::int64_t months) {
    const std::int64_t day = dayNumber(date);
    // The time of day is split off here and added back after the calendar step.
    const double timeOfDay = date.unixSeconds() - static_cast<double>(day) * kSecondsPerDay;
    const date::year_month_day ymd{sysDays(day)};
    const auto target = date::year_month{ymd.year(), ymd.month()} + date::months{months};
    const auto lastDay = date::year_month_day_last{target.year(), date::month_day_last{target.month()}}.day();
    // Jan 31 plus one month asks for Feb 31. That day is clamped to the month's last day, Feb 28
    // or 29.
    const auto clamped = date::year_month_day{target.year(), target.month(), std::min(ymd.day(), lastDay)};
    const auto newDay = date::sys_days{clamped}.time_since_epoch().count();
    return Date::fromUnixSeconds(static_cast<double>(newDay) * kSecondsPerDay + timeOfDay);
}

std::string string(Date date) {
    const date::year_month_day ymd{sysDays(dayNumber(date))};
    char buffer[32];
    // Year, month and day are zero-padded to 4, 2 and 2 digits.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buffer;
}

std::optional<Date> parse(std::string_view text) {
    // The length and the dash positions are checked first, so text such as "2024-1-05" is rejected
    // before any digit test.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = text.substr(0, 4), monthText = text.substr(5, 2), dayText = text.substr(8, 2);
    if (!isDigits(year) || !isDigits(monthText) || !isDigits(dayText)) return std::nullopt;
    const date::year_month_day ymd{date::year{toInt(year)}, date::month{static_cast<unsigned>(toInt(monthText))},
                                   date::day{static_cast<unsigned>(toInt(dayText))}};
    // ok() rejects a month 00 or 13 and a day such as Feb 30 that does not exist.
    if (!ymd.ok()) return std::nullopt;
    const auto day = date::sys_days{ymd}.time_since_epoch().count();
    return fromDayNumber(day);
}

} // namespace quorla::Dates
