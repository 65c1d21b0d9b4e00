#include "ChartPatterns/ChartPatternScanner.hpp"
#include "ChartPatterns/FormationDetectors.hpp"
#include "FormationFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

using namespace ChartPatternScanner::detail;
using K = TechnicalPatternKind;

Date day(const char* text) { return *Dates::parse(text); }

std::vector<PriceBar> dailyBars(const char* first, int count) {
    return test::barsOf(std::vector<double>(static_cast<std::size_t>(count), 0.0), 1, day(first));
}

TEST(ChartPatternResampling, ThreeDayBarsAreEveryThirdDailyBar) {
    const auto daily = dailyBars("2024-01-01", 7);
    const auto threeDay = ChartPatternScanner::bars(daily, TechnicalTimeframe::threeDay, day("2030-01-01"));
    ASSERT_EQ(threeDay.size(), 2u);
    EXPECT_EQ(threeDay[0], daily[2]);
    EXPECT_EQ(threeDay[1], daily[5]);
    EXPECT_TRUE(ChartPatternScanner::bars(dailyBars("2024-01-01", 2), TechnicalTimeframe::threeDay,
                                          day("2030-01-01"))
                    .empty());
}

TEST(ChartPatternResampling, WeeklyBarsAreTheLastBarOfEachClosedWeek) {
    // Weekdays from Monday 2024-03-04 to Wednesday 2024-03-13.
    std::vector<PriceBar> daily;
    for (const char* date : {"2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07", "2024-03-08", "2024-03-11",
                             "2024-03-12", "2024-03-13"})
        daily.push_back({day(date), 1.0 + static_cast<double>(daily.size())});
    const auto weekly = ChartPatternScanner::bars(daily, TechnicalTimeframe::weekly, day("2024-03-13"));
    ASSERT_EQ(weekly.size(), 1u);
    EXPECT_EQ(weekly[0], daily[4]); // the Friday, with its own date

    // Bars after asOf change nothing, on any timeframe.
    auto longer = daily;
    longer.push_back({day("2024-03-18"), 99});
    longer.push_back({day("2024-03-19"), 98});
    for (const auto timeframe : kAllTechnicalTimeframes)
        EXPECT_EQ(ChartPatternScanner::bars(longer, timeframe, day("2024-03-13")),
                  ChartPatternScanner::bars(daily, timeframe, day("2024-03-13")));
}

TEST(SwingPivots, AlternateAndKeepTheMoreExtremeOfTwoAlike) {
    EXPECT_TRUE(pivots(std::vector<double>{0, 1, 2, 3, 2, 1}, 3, kPivotProminence).empty());
    // A plateau yields its first bar.
    const auto found = pivots(std::vector<double>{0, 1, 2, 3, 3, 3, 2, 1, 0}, 3, kPivotProminence);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (Pivot{3, 3, true}));

    std::vector<Pivot> list{{2, 0.0, false}, {5, 1.0, true}};
    appendPivot(list, {7, 1.0, true}, kPivotProminence); // equal high: the first stays
    EXPECT_EQ(list.back(), (Pivot{5, 1.0, true}));
    appendPivot(list, {9, 0.995, false}, kPivotProminence); // only 0.005 below the high: dropped
    EXPECT_EQ(list.size(), 2u);
    appendPivot(list, {11, 1.001, true}, kPivotProminence); // compared with the same high, and higher
    EXPECT_EQ(list.back(), (Pivot{11, 1.001, true}));
    EXPECT_EQ(list.size(), 2u);
}

TEST(LocalNoise, MedianOfRecentChangesSetsTheBuffer) {
    const auto flat = localNoise(std::vector<double>(40, 1.0), 35);
    EXPECT_EQ(flat.noise, 0.002);
    EXPECT_EQ(flat.buffer, 0.002);
    // Two changes: the upper of the middle pair.
    const auto two = localNoise(std::vector<double>{0, 0.01, 0.04}, 2);
    EXPECT_DOUBLE_EQ(two.noise, 0.03);
    EXPECT_DOUBLE_EQ(two.buffer, 0.35 * 0.03);
    // A wide swing caps the buffer at 0.025.
    EXPECT_EQ(localNoise(std::vector<double>{0, 0.5, 0, 0.5}, 3).buffer, 0.025);
}

std::vector<double> flatSeries(std::size_t n) { return std::vector<double>(n, 0.0); }

TEST(ReversalFormations, DoubleTopThresholds) {
    const auto y = flatSeries(80);
    const auto top = [&](double secondTop, double firstTop = 1.25, std::int64_t lastIndex = 45) {
        const std::vector<Pivot> p{{20, firstTop, true}, {30, 0.0, false}, {lastIndex, secondTop, true}};
        return reversal(p, y, 3, TechnicalTimeframe::daily, 0.01, 0.004);
    };
    // The second top higher by exactly 30% of the depth passes, by 40% it does not.
    const auto accepted = top(1.625);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->kind, K::doubleTop);
    EXPECT_DOUBLE_EQ(accepted->quality, 95 - 10.5 - 10 * std::abs(std::log(10.0 / 15.0)));
    EXPECT_EQ(accepted->ready, 48);
    EXPECT_FALSE(top(1.75));

    // No rise into the tops: the prior level is too close to them.
    auto high = flatSeries(80);
    std::fill(high.begin(), high.begin() + 20, 1.0);
    EXPECT_FALSE(reversal(std::vector<Pivot>{{20, 1.25, true}, {30, 0.0, false}, {45, 1.25, true}}, high, 3,
                          TechnicalTimeframe::daily, 0.01, 0.004));

    // Ten bars between the tops: too short on daily bars, allowed on weekly ones.
    const std::vector<Pivot> close{{20, 1.0, true}, {25, 0.5, false}, {30, 1.0, true}};
    EXPECT_FALSE(reversal(close, y, 3, TechnicalTimeframe::daily, 0.01, 0.004));
    EXPECT_TRUE(reversal(close, y, 3, TechnicalTimeframe::weekly, 0.01, 0.004));
}

TEST(ReversalFormations, HeadMustStandClearOfBothShoulders) {
    const auto y = flatSeries(80);
    const auto shoulders = [&](double head) {
        const std::vector<Pivot> p{{10, 1.0, true}, {20, 0.0, false}, {30, head, true}, {40, 0.0, false},
                                   {50, 1.0, true}};
        return reversal(p, y, 3, TechnicalTimeframe::daily, 0.01, 0.004);
    };
    EXPECT_FALSE(shoulders(1.1)); // 0.1 above the shoulders, less than 18% of a 1.1 head height
    const auto accepted = shoulders(1.5);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->kind, K::headShoulders);
    EXPECT_DOUBLE_EQ(accepted->quality, 98);
}

// Six pivots ten bars apart from bar 20 on two lines, joined by straight segments.
std::pair<std::vector<Pivot>, std::vector<double>> sixPivots(double lowSlope, double highSlope,
                                                             std::vector<int> spacing = {10, 10, 10, 10, 10}) {
    std::vector<std::pair<int, double>> knots{{0, 0.1}};
    std::vector<Pivot> p;
    int x = 20;
    for (int k = 0; k < 6; ++k) {
        const bool high = k % 2 == 1;
        const double value = high ? 0.2 + highSlope * (x - 20) : lowSlope * (x - 20);
        knots.emplace_back(x, value);
        p.push_back({x, value, high});
        if (k < 5) x += spacing[static_cast<std::size_t>(k)];
    }
    knots.emplace_back(x + 20, knots.back().second);
    return {p, test::logPath(knots)};
}

TEST(BoundaryFormations, ContractingAndParallelShapesFromTheSamePivots) {
    // G = 0.14 and H = 0.37 over a width of 0.2 and fifty bars: ratio 0.77.
    const auto [p, y] = sixPivots(0.37 * 0.2 / 50, 0.14 * 0.2 / 50);
    const auto found = boundaries(p, y, 3, TechnicalTimeframe::daily, 0.005, 0.003);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].kind, K::ascendingTriangle);
    EXPECT_EQ(found[1].kind, K::ascendingChannel);
    EXPECT_DOUBLE_EQ(found[0].quality, found[1].quality);

    // One close beyond 17% of the starting width outside the lines rejects the window.
    auto spiked = y;
    spiked[45] += 0.2;
    EXPECT_TRUE(boundaries(p, spiked, 3, TechnicalTimeframe::daily, 0.005, 0.003).empty());
}

TEST(BoundaryFormations, FlagsNeedAShortConsolidation) {
    // A 0.3 pole into a 0.04-wide channel sloping down by half its width over the span.
    const auto flag = [](std::vector<int> spacing) {
        int span = 0;
        for (int s : spacing) span += s;
        const double slope = -0.5 * 0.04 / span;
        std::vector<std::pair<int, double>> knots{{0, 0.05}, {30, 0.0}};
        std::vector<Pivot> p;
        int x = 50;
        for (int k = 0; k < 6; ++k) {
            const bool high = k % 2 == 0;
            const double value = (high ? 0.3 : 0.26) + slope * (x - 50);
            knots.emplace_back(x, value);
            p.push_back({x, value, high});
            if (k < 5) x += spacing[static_cast<std::size_t>(k)];
        }
        knots.emplace_back(x + 10, knots.back().second);
        const auto y = test::logPath(knots);
        return boundaries(p, y, 3, TechnicalTimeframe::daily, 0.005, 0.003);
    };
    const auto short45 = flag({9, 9, 9, 9, 9});
    ASSERT_EQ(short45.size(), 1u);
    EXPECT_EQ(short45[0].kind, K::bullFlag);
    ASSERT_TRUE(short45[0].pole);
    EXPECT_EQ(short45[0].pole->i, 30);
    const auto long46 = flag({9, 9, 10, 9, 9});
    ASSERT_EQ(long46.size(), 1u);
    EXPECT_EQ(long46[0].kind, K::descendingChannel);
}

// X, A, B, C, D from prices, X a low (or a high when `bearish`).
std::vector<Pivot> gartleyPoints(double retraceB, double retraceD, double cdOverAb, int span = 50,
                                 double a = std::exp(0.2), bool bearish = false) {
    const double x = 1.0;
    const double b = a - retraceB * (a - x);
    const double d = a - retraceD * (a - x);
    const double c = d + cdOverAb * (a - b);
    const double mirror = bearish ? -1 : 1;
    const auto point = [&](std::int64_t i, double price, bool high) {
        return Pivot{i, mirror * std::log(price), bearish ? !high : high};
    };
    return {point(0, x, false), point(span * 2 / 5, a, true), point(span * 3 / 5, b, false),
            point(span * 4 / 5, c, true), point(span, d, false)};
}

TEST(GartleyFormations, RatiosSetQualityAndAcceptance) {
    const auto ideal = gartley(gartleyPoints(0.618, 0.786, 1.0), 3, TechnicalTimeframe::daily, 0.004);
    ASSERT_TRUE(ideal);
    EXPECT_NEAR(ideal->quality, 98, 1e-9);
    EXPECT_EQ(ideal->direction, TechnicalDirection::bullish);
    EXPECT_EQ(ideal->ready, 50);
    EXPECT_NEAR(gartley(gartleyPoints(0.633, 0.786, 1.0), 3, TechnicalTimeframe::daily, 0)->quality, 90.5, 1e-6);
    EXPECT_FALSE(gartley(gartleyPoints(0.65, 0.786, 1.0), 3, TechnicalTimeframe::daily, 0));
    // An X–A leg of 4% is too small whatever the ratios.
    EXPECT_FALSE(gartley(gartleyPoints(0.618, 0.786, 1.0, 50, 1.04), 3, TechnicalTimeframe::daily, 0));
    // Nineteen bars from X to D: too short on daily bars, fine on weekly ones.
    EXPECT_FALSE(gartley(gartleyPoints(0.618, 0.786, 1.0, 19), 3, TechnicalTimeframe::daily, 0));
    EXPECT_TRUE(gartley(gartleyPoints(0.618, 0.786, 1.0, 19), 3, TechnicalTimeframe::weekly, 0));

    // In price terms a bearish Gartley mirrors a bullish one: X is a high.
    const double x = 1.25;
    const double a = 1.0;
    const std::vector<Pivot> bearish{{0, std::log(x), true},
                                     {20, std::log(a), false},
                                     {30, std::log(a + 0.618 * (x - a)), true},
                                     {40, std::log(a + 0.786 * (x - a) - 0.618 * (x - a)), false},
                                     {50, std::log(a + 0.786 * (x - a)), true}};
    const auto mirrored = gartley(bearish, 3, TechnicalTimeframe::daily, 0);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->direction, TechnicalDirection::bearish);
    EXPECT_EQ(mirrored->upperLabel, "Invalidation at X");
    EXPECT_EQ(mirrored->lowerLabel, "D completion");
}

// The bullish fixture: X 20, A 40, B 52, C 62, D first reached at bar 75, then a rebound.
std::vector<double> gartleyPath(int bars, double belowZone = 0) {
    const double a = std::exp(0.2);
    const double b = a - 0.618 * 0.2214027581601699;
    const double d = a - 0.786 * (a - 1);
    const double c = d + (a - b);
    std::vector<std::pair<int, double>> knots{{0, 0.1}, {20, 0.0}, {40, 0.2}, {52, std::log(b)}, {62, std::log(c)},
                                              {74, std::log(a - 0.70 * (a - 1))}};
    if (belowZone > 0) knots.emplace_back(75, std::log(a - belowZone * (a - 1)));
    knots.emplace_back(belowZone > 0 ? 76 : 75, std::log(d));
    knots.emplace_back(bars - 1, std::log(d) + 0.001 * (bars - 76));
    return test::logPath(knots);
}

TEST(GartleyFormations, EachCombinationCompletesOnceAtTheFirstExtremeBar) {
    // D lingers in the zone after bar 75; the combination still completes only there.
    const auto once = completedGartleys(gartleyPath(100), 3, TechnicalTimeframe::daily);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].ready, 75);
    EXPECT_EQ(once[0].buffer, localNoise(gartleyPath(100), 75).buffer);

    // A bar that overshoots the zone, then one back inside it that is not the lowest since C: no completion.
    EXPECT_TRUE(completedGartleys(gartleyPath(100, 0.9), 3, TechnicalTimeframe::daily).empty());

    // Completed 40 bars before the last bar it is reported; 41 bars before, never.
    EXPECT_EQ(completedGartleys(gartleyPath(116), 3, TechnicalTimeframe::daily).size(), 1u);
    EXPECT_TRUE(completedGartleys(gartleyPath(117), 3, TechnicalTimeframe::daily).empty());
}

} // namespace
} // namespace quorla
