/*
 * Tests the market context built from an index's bars. It keeps one optional state per bar with a
 * twelve-month log trend and an annualised volatility, plus a date lookup and a rule for when two
 * states agree. A state needs more than 252 bars, a bar twelve months back, and no bad close or
 * long gap within that span.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/StrictMarketContext.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

using test::day;

Asset index(std::vector<PriceBar> bars) { return test::makeAsset("SPX", std::move(bars), AssetClass::indexes); }

// Daily bars from 2019-01-01 (so bar 365 is the first with a full year behind it).
std::vector<PriceBar> daily(std::size_t count) {
    // 2019 has 365 days, so bar 365 is 2020-01-01 and its twelve-month anchor is bar 0.
    return test::dailyBars(day("2019-01-01"), count, [](std::size_t i) { return test::wave(i, 1); });
}

std::size_t stateCount(const StrictMarketContext& context) {
    std::size_t count = 0;
    for (const auto& state : context.states) count += state.has_value();
    return count;
}

TEST(StrictMarketContext, StatesNeedMoreThan252BarsAndAYearBehind) {
    // A null asset gives no bars and no state for any date.
    EXPECT_TRUE(StrictMarketContext(nullptr).bars.empty());
    EXPECT_FALSE(StrictMarketContext(nullptr).at(day("2020-01-01")));

    // Trading-day bars: 252 of them span less than a year, so even bar 253 has no anchor.
    std::vector<PriceBar> weekdays;
    // Drops two of every seven calendar days until 253 bars remain, which still span less than a
    // year.
    for (std::size_t i = 0; weekdays.size() < 253; ++i) {
        const Date date = day("2019-01-01").addingSeconds(static_cast<double>(i) * 86400);
        if (Dates::dayNumber(date) % 7 != 2 && Dates::dayNumber(date) % 7 != 3) weekdays.push_back({date, 100.0 + i});
    }
    const auto short252 = StrictMarketContext(index({weekdays.begin(), weekdays.end() - 1}));
    EXPECT_EQ(short252.states.size(), 252u);
    EXPECT_EQ(stateCount(short252), 0u);
    EXPECT_EQ(stateCount(StrictMarketContext(index(weekdays))), 0u);

    // Calendar-day bars: bar 365 is the first whose date minus twelve months has a bar.
    const auto context = StrictMarketContext(index(daily(400)));
    // Bars 365 to 399 have states: 35 in all.
    EXPECT_EQ(stateCount(context), 400u - 365u);
    EXPECT_FALSE(context.states[364]);
    ASSERT_TRUE(context.states[365]);
    // The trend is the log of the close over the close twelve months earlier.
    EXPECT_DOUBLE_EQ(context.states[365]->trend, std::log(test::wave(365, 1) / test::wave(0, 1)));
}

TEST(StrictMarketContext, FlatIndexAndVolatility) {
    const auto flat = StrictMarketContext(index(test::dailyBars(day("2019-01-01"), 400, [](std::size_t) { return 50.0; })));
    ASSERT_TRUE(flat.states.back());
    EXPECT_EQ(flat.states.back()->trend, 0);
    // A flat index has trend 0, and its zero volatility is reported as 0.01.
    EXPECT_EQ(flat.states.back()->volatility, 0.01);

    // Alternating ±1 % moves: the 63-return sample deviation annualised over 252 days.
    const auto zigzag = StrictMarketContext(
        index(test::dailyBars(day("2019-01-01"), 400, [](std::size_t i) { return i % 2 ? 101.0 : 100.0; })));
    // Every return is ±ln 1.01. The sample variance divides by 62, and multiplying by 252
    // annualises it.
    const double r = std::log(1.01);
    const double mean = r / 63; // 32 rises and 31 falls in the last 63 returns
    const double variance = (32 * std::pow(r - mean, 2) + 31 * std::pow(-r - mean, 2)) / 62;
    EXPECT_NEAR(zigzag.states[399]->volatility, std::sqrt(252 * variance), 1e-12);
}

TEST(StrictMarketContext, BadClosesAndLongGapsRemoveTheStatesThatSpanThem) {
    auto bars = daily(900);
    bars[500].close = 0;
    const auto zero = StrictMarketContext(index(bars));
    // States 500 to 865 reach back over the zero close. Bar 866 anchors at 866 − 365 = 501, just
    // past it.
    EXPECT_TRUE(zero.states[499]);
    EXPECT_FALSE(zero.states[500]);
    EXPECT_FALSE(zero.states[865]);
    EXPECT_TRUE(zero.states[866]);

    // Bars 600… move 10 or 11 days later, opening one interval of that length.
    for (const double extra : {9.0, 10.0}) {
        // A 9-day shift leaves a 10-day interval, which is tolerated. A 10-day shift leaves 11
        // days, which removes bar 600 and the states whose year reaches back over the gap, such as
        // 899; bar 999 is clear of it.
        auto gapped = daily(1000);
        for (std::size_t i = 600; i < gapped.size(); ++i) gapped[i].date = gapped[i].date.addingSeconds(extra * 86400);
        const auto context = StrictMarketContext(index(gapped));
        EXPECT_TRUE(context.states[599]);
        EXPECT_EQ(context.states[600].has_value(), extra == 9.0) << extra;
        EXPECT_EQ(context.states[899].has_value(), extra == 9.0);
        EXPECT_TRUE(context.states[999]);
    }
}

TEST(StrictMarketContext, LookupToleratesLessThanAWeek) {
    auto context = StrictMarketContext(index(daily(400)));
    const Date last = context.bars.back().date;
    // A date up to 6 days 23:59:59 after the last bar still gets that bar's state; 7 days is too
    // far, and a date before the first bar gets none.
    EXPECT_EQ(context.at(last.addingSeconds(6 * 86400 + 86399)), context.states.back());
    EXPECT_FALSE(context.at(last.addingSeconds(7 * 86400)));
    EXPECT_FALSE(context.at(context.bars.front().date.addingSeconds(-1)));
    // A date between two bars takes the state of the earlier bar.
    EXPECT_EQ(context.at(context.bars[380].date.addingSeconds(3600)), context.states[380]);
}

TEST(StrictMarketContext, StatesAgreeOnSideAndVolatility) {
    using State = StrictMarketContext::State;
    // Agreement needs trends on the same side, with 0 counting as positive, and the higher
    // volatility at most 1.75 times the lower. So 0.175 against 0.10 passes and 0.176 fails.
    EXPECT_TRUE((State{0.0, 0.10}.agrees(State{0.12, 0.175})));
    EXPECT_FALSE((State{0.0, 0.10}.agrees(State{0.12, 0.176})));
    EXPECT_FALSE((State{-0.01, 0.10}.agrees(State{0.01, 0.10})));
    EXPECT_TRUE((State{-0.01, 0.175}.agrees(State{-0.3, 0.10})));
}

TEST(StrictMarketContext, LeapDayAnchorsOnTheLastDayOfFebruary) {
    // The trend of 2020-02-29 is measured from 2019-02-28.
    const auto bars = test::dailyBars(day("2019-02-27"), 368, [](std::size_t i) { return 100.0 + static_cast<double>(i); });
    ASSERT_EQ(Dates::string(bars.back().date), "2020-02-29");
    const auto context = StrictMarketContext(index(bars));
    ASSERT_TRUE(context.states.back());
    // 2020-02-29 has no counterpart a year earlier, so the anchor is bar 1 at 2019-02-28, with
    // close 101.
    EXPECT_DOUBLE_EQ(context.states.back()->trend, std::log(bars.back().close / 101.0)); // 2019-02-28
}

} // namespace
} // namespace quorla
