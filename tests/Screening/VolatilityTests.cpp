/*
 * Tests ScreeningEngine::volatility against test::plainVolatility on fixture series, seeded random
 * series and built cycles, requiring exactly equal current value, percentile, history, event count
 * and expansion rate. Other tests check the minimum history length and how gaps and zero closes
 * remove returns in VolatilityScan::rollingVolatilities. They also cover a flat series, calm after
 * turmoil, cancellation through a stop token, and the tolerance VolatilityScan::percentile uses
 * for ties. The helpers make bars from log returns, alternating ± returns, and random regimes with
 * gaps and bad closes.
 */
#include "MarketFixture.hpp"
#include "PlainVolatilityScan.hpp"

#include "Screening/ScreeningMeasures.hpp"
#include "Screening/VolatilityScan.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorla {
namespace {

// Seconds in one day, used for bar spacing.
constexpr double kDay = 86400;
const Date kStart = Dates::parse("2001-01-01").value();

// Each bar is one day after the last with close multiplied by exp(r), so the log return between
// neighbours is r; for example r = 0.01 from 100 gives about 101.005.
std::vector<PriceBar> barsFromReturns(const std::vector<double>& returns, double first = 100) {
    std::vector<PriceBar> bars{PriceBar{kStart, first}};
    for (const double r : returns)
        bars.push_back(PriceBar{bars.back().date.addingSeconds(kDay), bars.back().close * std::exp(r)});
    return bars;
}

std::vector<double> alternating(std::size_t count, double size) {
    std::vector<double> returns;
    // Even positions get +size and odd ones −size, so the price swings back and forth around its
    // start.
    for (std::size_t i = 0; i < count; ++i) returns.push_back(i % 2 ? -size : size);
    return returns;
}

// Both scans must agree exactly, with no tolerance, on every field.
void expectSameAsPlain(const std::vector<PriceBar>& bars, bool crypto, int window, const std::string& name) {
    SCOPED_TRACE(name);
    const auto fast = ScreeningEngine::volatility(bars, crypto, window);
    const auto plain = test::plainVolatility(bars, crypto, window);
    ASSERT_EQ(fast.has_value(), plain.has_value());
    if (!fast) return;
    EXPECT_EQ(fast->current, plain->current);
    EXPECT_EQ(fast->percentile, plain->percentile);
    EXPECT_EQ(fast->history, plain->history);
    EXPECT_EQ(fast->events, plain->events);
    EXPECT_EQ(fast->expansionRate, plain->expansionRate);
}

// Regimes of calm and turmoil, price ticks, flat stretches, long gaps and bad closes: the things that
// make ties, episodes and missing values.
std::vector<PriceBar> randomSeries(std::uint64_t seed, std::size_t count) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    // The zero entry produces flat stretches.
    const double sigmas[] = {0.002, 0.01, 0.03, 0.0};
    double sigma = 0.01;
    std::vector<PriceBar> bars{PriceBar{kStart, 100}};
    for (std::size_t i = 1; i < count; ++i) {
        // Each bar has a 1% chance to switch regime.
        if (uniform(random) < 0.01) sigma = sigmas[random() % 4];
        // Each bar has a 0.2% chance of an 11-day gap.
        const double gapDays = uniform(random) < 0.002 ? 11 : 1;
        // Rounding to cents creates repeated closes and so ties.
        double close = std::round(bars.back().close * std::exp(sigma * normal(random)) * 100) / 100;
        // Each bar has a 0.1% chance of a zero close.
        if (uniform(random) < 0.001) close = 0;
        // The bar after a zero restarts at 100; otherwise exp() would keep every later close at
        // zero.
        if (bars.back().close == 0) close = 100;
        bars.push_back(PriceBar{bars.back().date.addingSeconds(gapDays * kDay), close});
    }
    return bars;
}

TEST(Volatility, FastEpisodeScanMatchesThePlainScan) {
    const auto stocks = test::readMarketSeries(test::fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv"));
    for (const char* symbol : {"AA", "IBM", "MSFT"}) expectSameAsPlain(stocks.at(symbol), false, 20, symbol);
    expectSameAsPlain(test::readMarketCloses(test::fixturePath("market/SP500-index_2000-2020_ohlcv.csv")), false, 20, "S&P 500");
    // Forward-filled holidays: zero returns everywhere.
    const auto djia = test::readMarketCloses(test::fixturePath("market/DJIA_1980-2012_close.csv"));
    // The same data is run with the crypto flag set.
    expectSameAsPlain(djia, true, 20, "DJIA crypto");
    expectSameAsPlain(djia, false, 7, "DJIA window 7");
    // Seeds 1–12 give 1900 to 6300 bars; even seeds set the crypto flag and multiples of three use
    // a 10-bar window.
    for (std::uint64_t seed = 1; seed <= 12; ++seed)
        expectSameAsPlain(randomSeries(seed, 1500 + 400 * seed), seed % 2 == 0, seed % 3 == 0 ? 10 : 20,
                          "random " + std::to_string(seed));
    // Calm after turmoil, then turmoil again: episodes with and without expansion.
    auto returns = alternating(400, 0.02);
    for (int cycle = 0; cycle < 6; ++cycle) {
        // Each cycle lengthens the calm run by 13 returns, so the episodes differ in length.
        const auto calm = alternating(100 + 13 * cycle, 0.001), wild = alternating(90, 0.03);
        returns.insert(returns.end(), calm.begin(), calm.end());
        returns.insert(returns.end(), wild.begin(), wild.end());
    }
    expectSameAsPlain(barsFromReturns(returns), false, 20, "cycles");
}

TEST(Volatility, HistoryLengthAndMissingReturns) {
    struct Case {
        const char* name;
        std::size_t bars;
        bool expected;
    };
    // With a 20-bar window, 100 bars is the shortest series that yields a result, and it yields 60
    // history values.
    for (const auto& c : {Case{"80 bars", 80, false}, Case{"99 bars", 99, false}, Case{"100 bars", 100, true}}) {
        SCOPED_TRACE(c.name);
        // c.bars − 1 returns produce exactly c.bars bars.
        const auto result = ScreeningEngine::volatility(barsFromReturns(alternating(c.bars - 1, 0.01)), false, 20);
        ASSERT_EQ(result.has_value(), c.expected);
        if (result) {
            EXPECT_EQ(result->history.size(), 60u);
        }
    }
    // A one-bar window yields no result.
    EXPECT_FALSE(ScreeningEngine::volatility(randomSeries(7, 300), false, 1));

    const auto missing = [](const std::vector<PriceBar>& bars) {
        const auto v = VolatilityScan::rollingVolatilities(bars, false, 20);
        return std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
    };
    auto bars = barsFromReturns(alternating(299, 0.01));
    auto gap = bars;
    // Adding 10 days from index 150 onward turns the step into bar 150 into an 11-day gap; the
    // expected count of 20 equals the window.
    for (std::size_t i = 150; i < gap.size(); ++i) gap[i].date = gap[i].date.addingSeconds(10 * kDay);
    EXPECT_EQ(missing(gap), 20) << "an 11-day gap removes the one return across it";
    auto tenDays = bars;
    // Nine extra days makes a 10-day step, which must not remove any return.
    for (std::size_t i = 150; i < tenDays.size(); ++i) tenDays[i].date = tenDays[i].date.addingSeconds(9 * kDay);
    EXPECT_EQ(missing(tenDays), 0);
    auto zero = bars;
    zero[150].close = 0;
    // A zero close is expected to leave one more missing value (21) than a single dropped return
    // does.
    EXPECT_EQ(missing(zero), 21) << "a zero close removes the returns to and from it";
}

TEST(Volatility, FlatSeriesTiesEverything) {
    const auto result = ScreeningEngine::volatility(barsFromReturns(std::vector<double>(400, 0.0)), false, 20);
    ASSERT_TRUE(result);
    // Zero returns give zero volatility; all values tie, so the percentile sits at the mid rank,
    // 50.
    EXPECT_EQ(result->current, 0);
    EXPECT_EQ(result->percentile, 50);
    EXPECT_EQ(result->events, 0);
    EXPECT_FALSE(result->expansionRate);
}

TEST(Volatility, CalmAfterTurmoilIsACompressionThatDoesNotExpand) {
    // 400 returns of ±0.02 followed by 600 of ±0.002.
    auto returns = alternating(400, 0.02);
    const auto calm = alternating(600, 0.002);
    returns.insert(returns.end(), calm.begin(), calm.end());
    const auto result = ScreeningEngine::volatility(barsFromReturns(returns), false, 20);
    ASSERT_TRUE(result);
    EXPECT_GE(result->events, 2);
    EXPECT_EQ(result->expansionRate, 0.0);
    // One alternating run of ±a has sample deviation a·√(20/19).
    EXPECT_NEAR(result->current, 0.002 * std::sqrt(20.0 / 19.0) * 15.874507866387544, 1e-12);

    std::stop_source stop;
    stop.request_stop();
    // A stop requested before the call makes the scan return nothing.
    EXPECT_FALSE(ScreeningEngine::volatility(barsFromReturns(returns), false, 20, stop.get_token()));
}

TEST(Volatility, MidRankPercentileTolerance) {
    const std::vector<double> values{1, 2, 2 + 5e-13, 2 + 3e-12, 3};
    // One value lies below 2, and 2+5e-13 counts as equal to 2 while 2+3e-12 does not. That gives
    // 100·1/5 + 50·2/5 = 40.
    EXPECT_DOUBLE_EQ(VolatilityScan::percentile(values, 2), 100.0 * 1 / 5 + 50.0 * 2 / 5);
    EXPECT_DOUBLE_EQ(VolatilityScan::percentile(values, 0.5), 0);
    EXPECT_DOUBLE_EQ(VolatilityScan::percentile(values, 4), 100);
}

} // namespace
} // namespace quorla
