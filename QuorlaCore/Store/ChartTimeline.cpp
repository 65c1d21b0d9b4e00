/*
 * Maps calendar moments to proportional positions on a chart axis and back, and picks monthly tick
 * dates for it. make admits only start < now < end, so the span used as a divisor in fraction and
 * date is positive. fraction divides elapsed seconds by the span's seconds and date inverts it
 * with clamping. ticks counts the whole months in the span, picks a step from a fixed ladder, then
 * walks from the first of start's month.
 */
#include "Store/ChartTimeline.hpp"

#include "Store/Dates.hpp"

#include <date/date.h>

#include <array>
#include <cmath>

namespace quorla {
namespace {

// Drops the day: the UTC day number becomes a civil date, and only its year and month are kept.
date::year_month yearMonth(Date moment) {
    const date::year_month_day day{date::sys_days{date::days{Dates::dayNumber(moment)}}};
    return {day.year(), day.month()};
}

// Whole calendar months from start to a later end: start plus that many months is not after end.
std::int64_t wholeMonths(Date start, Date end) {
    // The month difference can overcount by one: from Jan 31 to Feb 15 it is 1, but Jan 31 plus
    // one month clamps to Feb 28, which is after Feb 15, so the result is 0.
    const auto months = (yearMonth(end) - yearMonth(start)).count();
    return Dates::month(start, months) > end ? months - 1 : months;
}

std::int64_t monthStep(std::int64_t months, std::int64_t maximum) {
    // A span with no whole month still gets step 1.
    if (months <= 0) return 1;
    // A maximum below 2 is treated as 2.
    const std::int64_t wanted = maximum < 2 ? 2 : maximum;
    // The first step whose tick count fits wins. With 30 months and maximum 6: 30/1 = 30 and 30/3
    // = 10 are too many, and 30/6 = 5 fits, so the step is 6. More than 60 × wanted months falls
    // through to 120.
    for (const std::int64_t step : std::array<std::int64_t, 6>{1, 3, 6, 12, 24, 60})
        if (wanted >= months / step) return step;
    return 120;
}

} // namespace

std::optional<ChartTimeline> ChartTimeline::make(Date start, Date now, Date end) {
    if (!(start < now && now < end)) return std::nullopt;
    return ChartTimeline(start, now, end);
}

double ChartTimeline::fraction(Date moment) const { return moment.secondsSince(start_) / end_.secondsSince(start_); }

Date ChartTimeline::date(double fraction) const {
    if (std::isnan(fraction) || fraction < 0) return start_;
    if (fraction > 1) return end_;
    return start_.addingSeconds(fraction * end_.secondsSince(start_));
}

std::vector<Date> ChartTimeline::ticks(std::int64_t maximum) const {
    const auto step = monthStep(wholeMonths(start_, end_), maximum);
    // Ticks are counted from 00:00 UTC on the first of start's month, so every tick lands on a
    // first of a month.
    const auto first = Dates::fromDayNumber(date::sys_days{yearMonth(start_) / 1}.time_since_epoch().count());
    std::vector<Date> result;
    for (std::int64_t offset = 0;; offset += step) {
        const auto candidate = Dates::month(first, offset);
        // The walk stops at the first candidate not before end. Candidates at or before start are
        // skipped, so a start exactly on the first of a month gets no tick.
        if (!(candidate < end_)) break;
        if (candidate > start_) result.push_back(candidate);
    }
    return result;
}

} // namespace quorla
