/*
 * Table-driven tests of ScreeningEngine::strength, the return from a reference bar one period back
 * to an end bar. `bars` places closes a given number of days before a fixed end day, and each case
 * names a period, an optional end index and the expected return or none. The cases pin down how
 * far a reference bar may sit from the period's start, which closes are unusable, and how the end
 * index is bounded.
 */
#include "Screening/ScreeningMeasures.hpp"
#include "Store/Dates.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

// The end day is a leap-year month end, which makes the month case land on February 29.
const Date kEnd = Dates::parse("2024-03-31").value();

// Bars `daysBefore` the end day with the given closes (the last listed is the end bar).
std::vector<PriceBar> bars(std::initializer_list<std::pair<double, double>> daysAndCloses) {
    std::vector<PriceBar> list;
    // Days count backwards from kEnd in whole-day seconds, so the list must run from the largest
    // day count to 0 to stay in date order.
    for (const auto& [days, close] : daysAndCloses) list.push_back(PriceBar{kEnd.addingSeconds(-days * 86400), close});
    return list;
}

TEST(Strength, ReferenceBarsAndGaps) {
    using P = StrengthPeriod;
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<PriceBar> bars;
        StrengthPeriod period;
        std::optional<std::size_t> endingAt;
        std::optional<double> expected;
    };
    // Week references are accepted from 7 to 14 days back and refused at 15. Month references are
    // accepted up to 7 days before February 29 (day 38) and refused at 8. Quarter: 50→100 gives
    // 1.0; half year: 200→100 gives −0.5. With endingAt 1 the end bar is the second bar (120) and
    // the reference is the first (100), giving 0.2. Zero, negative or NaN closes give none.
    const Case cases[] = {
        {"one day", bars({{1, 100}, {0, 110}}), P::day, {}, 110.0 / 100 - 1},
        {"no week in two days", bars({{1, 100}, {0, 110}}), P::week, {}, std::nullopt},
        {"eight-day gap, day", bars({{8, 100}, {0, 110}}), P::day, {}, std::nullopt},
        {"eight-day gap, week", bars({{8, 100}, {0, 110}}), P::week, {}, std::nullopt},
        {"single bar", bars({{0, 110}}), P::day, {}, std::nullopt},
        {"week, reference 14 days back", bars({{14, 100}, {1, 105}, {0, 120}}), P::week, {}, 120.0 / 100 - 1},
        {"week, reference 7 days back", bars({{8, 90}, {7, 100}, {1, 105}, {0, 120}}), P::week, {}, 120.0 / 100 - 1},
        {"week, reference 15 days back", bars({{15, 100}, {1, 105}, {0, 120}}), P::week, {}, std::nullopt},
        // One calendar month before March 31 is February 29 (2024).
        {"month, on the day", bars({{32, 80}, {31, 100}, {30, 90}, {1, 105}, {0, 120}}), P::month, {}, 120.0 / 100 - 1},
        {"month, 7 days before", bars({{38, 100}, {1, 105}, {0, 120}}), P::month, {}, 120.0 / 100 - 1},
        {"month, 8 days before", bars({{39, 100}, {1, 105}, {0, 120}}), P::month, {}, std::nullopt},
        {"quarter", bars({{91, 50}, {1, 105}, {0, 100}}), P::quarter, {}, 1.0},
        {"half year", bars({{183, 200}, {1, 105}, {0, 100}}), P::halfYear, {}, -0.5},
        {"ending at 0", bars({{1, 100}, {0, 110}}), P::day, 0, std::nullopt},
        {"ending beyond", bars({{1, 100}, {0, 110}}), P::day, 2, std::nullopt},
        {"ending in the middle", bars({{2, 100}, {1, 120}, {0, 1}}), P::day, 1, 0.2},
        {"zero end close", bars({{1, 100}, {0, 0}}), P::day, {}, std::nullopt},
        {"negative reference", bars({{1, -100}, {0, 10}}), P::day, {}, std::nullopt},
        {"non-finite reference", bars({{14, nan}, {1, 105}, {0, 120}}), P::week, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = ScreeningEngine::strength(c.bars, c.period, c.endingAt);
        // Presence is asserted first, so a missing value stops the case before it is dereferenced.
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.expected);
        }
    }
}

} // namespace
} // namespace quorla
