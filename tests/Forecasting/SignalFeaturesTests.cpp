/*
 * Checks SignalFeatures::make, which turns an asset's bars, and optionally a market index, into a
 * 30-value feature vector, or into nothing when the last year does not qualify. Smooth exponential
 * series make every log return an exact multiple of the daily growth, so features can be compared
 * with closed forms. Edited copies of such series probe gaps, bad closes and the year-start bar. A
 * sine-wobbled index checks the market features against that index screened alone after cutting it
 * at the target's last date.
 */
#include "Forecasting/SignalFeatures.hpp"
#include "Forecasting/AnalogFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

using test::dailyBars;
using test::day;
using test::makeAsset;

// Looks a feature up by name in SignalFeatures::names. An unknown name records a test failure and
// falls back to index 0, so the rest of the test still runs.
std::size_t feature(std::string_view name) {
    for (std::size_t i = 0; i < SignalFeatures::names.size(); ++i)
        if (SignalFeatures::names[i] == name) return i;
    ADD_FAILURE() << name;
    return 0;
}

// Steady log growth of 0.0005 a day, so every return is the growth times the days it spans.
Asset steadyAsset(AssetClass category, int days) {
    return makeAsset("STEADY", dailyBars(day("2017-01-01"), days, [](std::size_t i) { return 100 * std::exp(0.0005 * i); }), category);
}

TEST(SignalFeatures, SteadyGrowthGivesExactFeatures) {
    const auto asset = steadyAsset(AssetClass::indexes, 800);
    const Date last = asset.bars.back().date;
    // make returns an empty optional for an asset that does not qualify, so the result is asserted
    // before it is indexed.
    const auto x = SignalFeatures::make(asset, nullptr);
    ASSERT_TRUE(x);
    ASSERT_EQ(x->size(), 30u);
    // Converts the span from the last bar back to the same day some months earlier into days, so
    // an r feature on steady growth is 0.0005 times that count.
    const auto daysBack = [&](int months) { return last.secondsSince(Dates::month(last, -months)) / 86400; };
    EXPECT_NEAR((*x)[feature("r1")], 0.0005 * daysBack(1), 1e-12);
    EXPECT_NEAR((*x)[feature("r3")], 0.0005 * daysBack(3), 1e-12);
    EXPECT_NEAR((*x)[feature("r6")], 0.0005 * daysBack(6), 1e-12);
    EXPECT_NEAR((*x)[feature("r12")], 0.0005 * daysBack(12), 1e-12);
    EXPECT_NEAR((*x)[feature("momentum12_ex1")], 0.0005 * (daysBack(12) - daysBack(1)), 1e-12);
    // Shorter than three years: every growth is the whole history's, per year of 365.25 days.
    for (const char* name : {"growth3", "growth5", "growth10"}) EXPECT_NEAR((*x)[feature(name)], 0.0005 * 365.25, 1e-12) << name;
    // 800 daily bars cover under three years, so none of the history-length flags is set.
    for (const char* name : {"has3y", "has5y", "has10y"}) EXPECT_EQ((*x)[feature(name)], 0) << name;
    for (const char* name : {"vol1", "vol3", "vol12", "vol_ratio", "drawdown12"}) EXPECT_NEAR((*x)[feature(name)], 0, 1e-9) << name;
    EXPECT_NEAR((*x)[feature("ma3")], 0.0005 * 31, 1e-12);
    EXPECT_NEAR((*x)[feature("ma12")], 0.0005 * 125.5, 1e-12);
    // The first and last of 800 daily bars are 799 days apart, counted in years of 365.25 days.
    EXPECT_NEAR((*x)[feature("log_age")], std::log(1 + 799 / 365.25), 1e-12);
    // The class flags are one-hot: an index sets only "index".
    EXPECT_EQ((*x)[feature("index")], 1);
    EXPECT_EQ((*x)[feature("stock")] + (*x)[feature("crypto")] + (*x)[feature("commodity")], 0);
    // Without a market: market values 0, relative values the asset's own, market missing.
    for (const char* name : {"market_r3", "market_r12", "market_vol3", "market_drawdown12"}) EXPECT_EQ((*x)[feature(name)], 0) << name;
    // With no market, subtracting a zero market value leaves the relative returns equal to the
    // asset's own.
    EXPECT_EQ((*x)[feature("relative_r3")], (*x)[feature("r3")]);
    EXPECT_EQ((*x)[feature("relative_r12")], (*x)[feature("r12")]);
    EXPECT_EQ((*x)[feature("market_missing")], 1);
}

TEST(SignalFeatures, LongHistoryCoverageAndShortHistoryGrowth) {
    // Four years and ten days is enough history for has3y but not for has5y, while growth3 still
    // matches the steady per-year growth.
    const auto longAsset = steadyAsset(AssetClass::stocks, 4 * 365 + 10);
    const auto x = *SignalFeatures::make(longAsset, nullptr);
    EXPECT_EQ(x[feature("has3y")], 1);
    EXPECT_EQ(x[feature("has5y")], 0);
    EXPECT_NEAR(x[feature("growth3")], 0.0005 * 365.25, 1e-12);

    // At most a year old: plain log growth since the first bar, not divided by the age.
    const auto young = steadyAsset(AssetClass::stocks, 366);
    const auto y = *SignalFeatures::make(young, nullptr);
    // 366 daily bars span 365 days, so growth5 is the raw log growth 0.0005 × 365.
    EXPECT_NEAR(y[feature("growth5")], 0.0005 * 365, 1e-12);
    // Large values are clamped: growth to ±0.3 and every feature to ±5.
    const auto steep = makeAsset("STEEP", dailyBars(day("2017-01-01"), 800, [](std::size_t i) { return std::exp(0.03 * i); }));
    const auto z = *SignalFeatures::make(steep, nullptr);
    EXPECT_EQ(z[feature("growth3")], 0.3);
    EXPECT_EQ(z[feature("r12")], 5);
    EXPECT_EQ(z[feature("r6")], 5);
    const Date last = steep.bars.back().date;
    // A month at 0.03 a day stays below 5, so r1 escapes the clamp, while six months (about 5.4)
    // already reach it.
    EXPECT_NEAR(z[feature("r1")], 0.03 * last.secondsSince(Dates::month(last, -1)) / 86400, 1e-9);
}

TEST(SignalFeatures, CryptoVolatilityAnnualisesWith365) {
    const auto zigzag = [](std::size_t i) { return i % 2 == 0 ? 100.0 : 101.0; };
    const auto stock = makeAsset("ZIG", dailyBars(day("2017-01-01"), 500, zigzag));
    const auto crypto = makeAsset("ZAG", dailyBars(day("2017-01-01"), 500, zigzag), AssetClass::crypto);
    const auto xs = *SignalFeatures::make(stock, nullptr);
    const auto xc = *SignalFeatures::make(crypto, nullptr);
    // Every return is ±ln 1.01, so the stock and crypto results differ only in the annualisation
    // factor: 252 days against 365. The same ratio shows up in vol12.
    const double r = std::log(1.01);
    // Twenty alternating returns have mean 0 and sample variance 20 r² / 19.
    EXPECT_NEAR(xs[feature("vol1")], std::sqrt(20 * r * r / 19 * 252), 1e-12);
    EXPECT_NEAR(xc[feature("vol1")], std::sqrt(20 * r * r / 19 * 365), 1e-12);
    EXPECT_NEAR(xc[feature("vol12")] / xs[feature("vol12")], std::sqrt(365.0 / 252.0), 1e-12);
    EXPECT_EQ(xc[feature("crypto")], 1);
}

// Bars every second day from the year-start bar, so the last year holds exactly `interior` + 1 bars.
Asset sparseYear(int interior) {
    const Date last = day("2019-06-01");
    const Date yearStart = day("2018-06-01");
    std::vector<PriceBar> bars;
    // Four hundred flat bars end the day before yearStart, so the history reaches well past a year
    // and only the sparse last year decides.
    for (int i = 0; i < 400; ++i) bars.push_back({yearStart.addingSeconds((i - 400) * 86400.0), 90});
    for (int i = 0; i < interior; ++i) bars.push_back({yearStart.addingSeconds(i * 2 * 86400.0), 100.0 + i});
    // The last bar is 365 days after yearStart. With 180 interior bars the last one sits on day
    // 358, a 7-day gap, and with 179 it sits on day 356, a 9-day gap.
    bars.push_back({last, 200});
    return makeAsset("S", std::move(bars));
}

TEST(SignalFeatures, QualificationOfTheLastYear) {
    // An empty asset has no last year and yields nothing.
    EXPECT_FALSE(SignalFeatures::make(makeAsset("E", {}), nullptr));
    EXPECT_TRUE(SignalFeatures::make(sparseYear(180), nullptr));  // e − s = 180
    // Both gaps stay under the 10-day limit shown below, so this refusal comes from the bar count
    // alone.
    EXPECT_FALSE(SignalFeatures::make(sparseYear(179), nullptr)); // e − s = 179

    const auto base = steadyAsset(AssetClass::stocks, 900);
    const std::size_t n = base.bars.size();
    // Erasing ten consecutive daily bars leaves an 11-day step and refuses the asset, while
    // erasing nine leaves a 10-day step and passes. Bar n − 400 and the range n − 420… lie more
    // than a year before the last bar, so bad closes or gaps there do not matter.
    const struct {
        const char* what;
        std::function<void(std::vector<PriceBar>&)> change;
        bool qualifies;
    } cases[] = {
        {"11-day gap in the last year", [&](auto& bars) { bars.erase(bars.begin() + n - 100, bars.begin() + n - 90); }, false},
        {"10-day gap in the last year", [&](auto& bars) { bars.erase(bars.begin() + n - 100, bars.begin() + n - 91); }, true},
        {"zero close in the last year", [&](auto& bars) { bars[n - 50].close = 0; }, false},
        {"negative close in the last year", [&](auto& bars) { bars[n - 50].close = -1; }, false},
        {"NaN close in the last year", [&](auto& bars) { bars[n - 50].close = std::nan(""); }, false},
        {"zero close further back", [&](auto& bars) { bars[n - 400].close = 0; }, true},
        {"NaN close further back", [&](auto& bars) { bars[n - 400].close = std::nan(""); }, true},
        {"11-day gap further back", [&](auto& bars) { bars.erase(bars.begin() + n - 420, bars.begin() + n - 410); }, true},
    };
    // Each case edits a fresh copy of the steady asset. Any vector that is still produced must
    // hold 30 finite values within the ±5 clamp.
    for (const auto& c : cases) {
        auto asset = base;
        c.change(asset.bars);
        const auto x = SignalFeatures::make(asset, nullptr);
        EXPECT_EQ(x.has_value(), c.qualifies) << c.what;
        if (x) {
            EXPECT_EQ(x->size(), 30u);
            for (const double value : *x) EXPECT_TRUE(std::isfinite(value) && value >= -5 && value <= 5) << c.what;
        }
    }
}

TEST(SignalFeatures, YearStartBarMustBeWithinAWeek) {
    // Bars around the date twelve months back are missing, so the year-start bar lies 6 or 7 days before it.
    const auto withHole = [](int daysBefore) {
        auto asset = steadyAsset(AssetClass::stocks, 900);
        const Date yearStart = Dates::month(asset.bars.back().date, -12);
        // Erases bars from daysBefore days before the twelve-month point to two days after it, so
        // the nearest bar on or before that point lies exactly daysBefore days earlier.
        std::erase_if(asset.bars, [&](const PriceBar& bar) {
            const double offset = yearStart.secondsSince(bar.date) / 86400;
            return offset < daysBefore && offset > -3;
        });
        return asset;
    };
    EXPECT_TRUE(SignalFeatures::make(withHole(6), nullptr));
    EXPECT_FALSE(SignalFeatures::make(withHole(7), nullptr));
}

TEST(SignalFeatures, MarketFeatures) {
    const auto target = steadyAsset(AssetClass::stocks, 900);
    // The index starts before the target and ends about six months after it, and its sine wobble
    // gives it a nonzero volatility.
    const auto market = makeAsset("SPX", dailyBars(day("2016-06-01"), 1300, [](std::size_t i) {
        return 1000 * std::exp(0.0002 * i + 0.01 * std::sin(i));
    }), AssetClass::indexes);
    const auto x = *SignalFeatures::make(target, &market);
    const auto own = *SignalFeatures::make(market, nullptr);
    EXPECT_EQ(x[feature("market_missing")], 0);
    EXPECT_NE(x[feature("market_vol3")], 0);
    // The market is evaluated at the target's last date, ignoring its later bars.
    auto cut = market;
    std::erase_if(cut.bars, [&](const PriceBar& bar) { return bar.date > target.bars.back().date; });
    const auto cutOwn = *SignalFeatures::make(cut, nullptr);
    EXPECT_EQ(x[feature("market_r3")], cutOwn[feature("r3")]);
    EXPECT_EQ(x[feature("market_r12")], cutOwn[feature("r12")]);
    EXPECT_EQ(x[feature("market_vol3")], cutOwn[feature("vol3")]);
    EXPECT_EQ(x[feature("market_drawdown12")], cutOwn[feature("drawdown12")]);
    EXPECT_EQ(x[feature("relative_r3")], x[feature("r3")] - cutOwn[feature("r3")]);
    // The uncut index gives a different r3, which shows that its later bars were really ignored
    // and were not merely absent.
    EXPECT_NE(own[feature("r3")], cutOwn[feature("r3")]);

    // The index screened against itself.
    const auto self = *SignalFeatures::make(market, &market);
    // Against itself, the market's values equal the asset's own, so every relative return is
    // exactly zero.
    EXPECT_EQ(self[feature("relative_r3")], 0);
    EXPECT_EQ(self[feature("relative_r12")], 0);
    EXPECT_EQ(self[feature("market_missing")], 0);

    // A market 6 days behind the target is used, 7 days behind is missing.
    for (const int behind : {6, 7}) {
        auto stale = cut;
        // The cut index already has a bar on the target's last date, so removing everything after
        // that date minus `behind` days leaves its newest bar exactly `behind` days old.
        std::erase_if(stale.bars, [&](const PriceBar& bar) {
            return bar.date > target.bars.back().date.addingSeconds(-behind * 86400.0);
        });
        const auto withStale = *SignalFeatures::make(target, &stale);
        EXPECT_EQ(withStale[feature("market_missing")], behind == 7 ? 1 : 0) << behind;
    }
    // A market that starts after the target's last bar counts as missing too.
    const auto later = makeAsset("LATE", dailyBars(day("2030-01-01"), 600, [](std::size_t) { return 1.0; }), AssetClass::indexes);
    const auto withLater = *SignalFeatures::make(target, &later);
    EXPECT_EQ(withLater[feature("market_missing")], 1);
    // A market counted as missing leaves the relative values equal to the asset's own, just as
    // with no market at all.
    EXPECT_EQ(withLater[feature("relative_r12")], withLater[feature("r12")]);
}

} // namespace
} // namespace quorla
