/*
 * Tests the series helpers on small hand-made bar lists. index finds the last bar dated on or
 * before an instant. path samples the close in force at equally spaced instants, divided by the
 * start close. standardized takes logs and divides by their population deviation.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/SeriesHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorla {
namespace {

using test::day;

// Bars fall at midnight of whole-day offsets from 2020-01-01, so skipped offsets leave gaps, and
// closes must hold at least as many values as days.
std::vector<PriceBar> barsOnDays(const std::vector<int>& days, const std::vector<double>& closes) {
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < days.size(); ++i)
        bars.push_back({day("2020-01-01").addingSeconds(days[i] * 86400.0), closes[i]});
    return bars;
}

TEST(SeriesHelpers, IndexFindsTheLastBarOnOrBefore) {
    const auto bars = barsOnDays({0, 1, 2, 4, 5}, {1, 2, 3, 4, 5});
    const Date third = bars[3].date;
    // A date even one second before a bar maps to the previous bar. A NaN date, or one before the
    // first bar, gives no index. Any date after the last bar maps to the last bar.
    const struct {
        Date date;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {bars[0].date.addingSeconds(-1), std::nullopt},
        {bars[0].date, 0},
        {third, 3},
        {third.addingSeconds(-1), 2},
        {third.addingSeconds(86400 - 1), 3},
        {bars[4].date.addingSeconds(1e7), 4},
        {Date{std::nan("")}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreeningEngine::index(c.date, bars), c.expected) << c.date.unixSeconds();
    EXPECT_EQ(ScreeningEngine::index(day("2020-01-01"), std::vector<PriceBar>{}), std::nullopt);
}

TEST(SeriesHelpers, PathSamplesTheCloseInForceAtEqualInstants) {
    const auto bars = barsOnDays({0, 1, 2, 4}, {10, 11, 12, 14});
    // Each point is divided by the start bar's close: for start 1, end 3 and count 2 the instants
    // are day 1 and day 4, giving 11/11 = 1 and 14/11.
    const struct {
        std::int64_t start, end, count;
        std::vector<double> expected;
    } cases[] = {
        {0, 3, 5, {1, 1.1, 1.2, 1.2, 1.4}}, // day 3 lies in the gap and takes day 2
        {0, 3, 0, {}},
        {0, 3, 1, {1}},
        {2, 2, 4, {1, 1, 1, 1}},
        {3, 1, 3, {1, 1, 1}}, // start after end always lands on start
        {1, 3, 2, {1, 14.0 / 11}},
    };
    for (const auto& c : cases) {
        const auto path = ScreeningEngine::path(bars, c.start, c.end, c.count);
        ASSERT_EQ(path.size(), c.expected.size());
        for (std::size_t i = 0; i < path.size(); ++i) EXPECT_DOUBLE_EQ(path[i], c.expected[i]) << c.start << " " << i;
    }
}

TEST(SeriesHelpers, StandardizedUsesLogsAndThePopulationDeviation) {
    // The logs 0, 1, 2 have mean 1 and population deviation √(2/3), so the ends are ±1/√(2/3) =
    // ±1.2247….
    const auto z = ScreeningEngine::standardized(std::vector<double>{1, std::exp(1.0), std::exp(2.0)});
    ASSERT_EQ(z.size(), 3u);
    EXPECT_NEAR(z[0], -1.2247448713915890, 1e-12);
    EXPECT_NEAR(z[1], 0, 1e-12);
    EXPECT_NEAR(z[2], 1.2247448713915890, 1e-12);

    for (const double value : ScreeningEngine::standardized(std::vector<double>(5, 1.37))) EXPECT_EQ(value, 0);
    EXPECT_TRUE(ScreeningEngine::standardized(std::vector<double>{}).empty());
    // A zero or negative value has no finite log, and the test expects every output to turn NaN,
    // not just that one.
    for (const double bad : {0.0, -1.0})
        for (const double value : ScreeningEngine::standardized(std::vector<double>{1, bad, 2}))
            EXPECT_TRUE(std::isnan(value));
}

} // namespace
} // namespace quorla
