/*
 * Checks how ChartTimeline maps dates over a start-to-end span with a "now" in between. The tests
 * cover when such a timeline can be built, how dates turn into fractions of the span and back, and
 * which first-of-month ticks it picks for a requested maximum. Each tick test gives the expected
 * dates as text, so a change in step size shows up as a changed list.
 */
#include "Store/ChartTimeline.hpp"
#include "Store/Dates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorla {
namespace {

// Dereferences the parse result unchecked, so every date written in these tests must parse.
Date day(const char* text) { return *Dates::parse(text); }

// Turns the ticks into date strings, so a failing comparison prints readable days.
std::vector<std::string> tickDays(const ChartTimeline& timeline, std::int64_t maximum) {
    std::vector<std::string> days;
    for (const auto tick : timeline.ticks(maximum)) days.push_back(Dates::string(tick));
    return days;
}

// make succeeds only when the start is before now and now is before the end; equal neighbours or a
// reversed pair give nothing.
TEST(ChartTimeline, ExistsOnlyForAnOrderedSpan) {
    const auto a = day("2024-01-01"), b = day("2024-02-01"), c = day("2024-03-01");
    EXPECT_TRUE(ChartTimeline::make(a, b, c));
    EXPECT_FALSE(ChartTimeline::make(a, a, c));
    EXPECT_FALSE(ChartTimeline::make(a, c, c));
    EXPECT_FALSE(ChartTimeline::make(b, a, c));
}

TEST(ChartTimeline, FractionsAndDates) {
    const auto timeline = *ChartTimeline::make(day("2024-01-01"), day("2024-01-04"), day("2024-01-05"));
    // The span is four days and now is three days in, so 3/4 = 0.75; the second of January is one
    // day in, so 1/4.
    EXPECT_DOUBLE_EQ(timeline.nowFraction(), 0.75);
    EXPECT_DOUBLE_EQ(timeline.fraction(day("2024-01-02")), 0.25);
    EXPECT_GT(timeline.fraction(day("2024-01-06")), 1);
    EXPECT_LT(timeline.fraction(day("2023-12-31")), 0);
    // date clamps to the span, and a NaN fraction gives the start; 0.5 of four days is two days
    // after the first, the third.
    EXPECT_EQ(timeline.date(-0.5), timeline.start());
    EXPECT_EQ(timeline.date(2), timeline.end());
    EXPECT_EQ(timeline.date(std::nan("")), timeline.start());
    EXPECT_EQ(timeline.date(0.5), day("2024-01-03"));
}

TEST(ChartTimeline, TicksFallOnMonthStartsInsideTheSpan) {
    const auto shortSpan = *ChartTimeline::make(day("2024-01-15"), day("2024-02-10"), day("2024-03-10"));
    // Both month starts inside the span come back even with a maximum of 1, and a maximum of 0
    // gives the same list as 2.
    EXPECT_EQ(tickDays(shortSpan, 1), (std::vector<std::string>{"2024-02-01", "2024-03-01"}));
    EXPECT_EQ(tickDays(shortSpan, 0), tickDays(shortSpan, 2));

    // 120 months with 6 wanted: a 24-month step, counted from the start's month, which is not itself a tick.
    const auto decade = *ChartTimeline::make(day("2010-03-01"), day("2015-01-01"), day("2020-03-01"));
    EXPECT_EQ(tickDays(decade, 6), (std::vector<std::string>{"2012-03-01", "2014-03-01", "2016-03-01",
                                                             "2018-03-01"}));
    // The 12-month step gives 2011 through 2019. 2020-03-01 equals the end and, as with the
    // 24-month step above, is not a tick.
    EXPECT_EQ(tickDays(decade, 10).size(), 9u); // a 12-month step
    EXPECT_EQ(tickDays(decade, 1), (std::vector<std::string>{"2015-03-01"})); // like 2: a 60-month step

    // Within one month there is nothing to count and no first-of-month inside.
    const auto days = *ChartTimeline::make(day("2024-05-02"), day("2024-05-10"), day("2024-05-20"));
    // The span has no first of a month after its start, so there is nothing to return for any
    // maximum.
    EXPECT_TRUE(days.ticks(5).empty());

    // A day short of twelve whole months counts eleven, which 11 ticks cover month by month.
    const auto almostAYear = *ChartTimeline::make(day("2023-01-31"), day("2023-06-01"), day("2024-01-30"));
    // February 2023 through January 2024 gives twelve month starts.
    EXPECT_EQ(almostAYear.ticks(11).size(), 12u);
    const auto aYear = *ChartTimeline::make(day("2023-01-31"), day("2023-06-01"), day("2024-01-31"));
    // Twelve whole months with at most 11 wanted move to a 3-month step, counted from January, so
    // April, July, October and January.
    EXPECT_EQ(tickDays(aYear, 11),
              (std::vector<std::string>{"2023-04-01", "2023-07-01", "2023-10-01", "2024-01-01"}));
}

// A century with 2 wanted still gets ten ticks: the step stops at ten years. The ticks fall in
// June, the start's month, on its first day.
TEST(ChartTimeline, LongSpansUseTenYearSteps) {
    const auto century = *ChartTimeline::make(day("1900-06-15"), day("1950-01-01"), day("2000-06-15"));
    EXPECT_EQ(tickDays(century, 2), (std::vector<std::string>{"1910-06-01", "1920-06-01", "1930-06-01",
                                                              "1940-06-01", "1950-06-01", "1960-06-01",
                                                              "1970-06-01", "1980-06-01", "1990-06-01",
                                                              "2000-06-01"}));
}

} // namespace
} // namespace quorla
