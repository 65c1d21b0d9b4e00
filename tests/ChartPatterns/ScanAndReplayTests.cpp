/*
 * Tests ChartPatternScanner::scan and isEligible, and TechnicalPatternReplay::run, on synthetic
 * single-asset histories. wave gives a smooth swinging path for window and eligibility checks.
 * gartleyBars places one bullish Gartley, so replay outcomes can be traced to known bars. Each
 * test builds its asset with assetWith, whose id is "Stocks:FIX" unless the class or symbol is
 * changed.
 */
#include "ChartPatterns/ChartPatternScanner.hpp"
#include "ChartPatterns/TechnicalPatternReplay.hpp"
#include "FormationFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

// Dereferences the parsed date, so each fixture date string must parse.
Date day(const char* text) { return *Dates::parse(text); }

Asset assetWith(std::vector<PriceBar> bars, AssetClass category = AssetClass::stocks, std::string symbol = "FIX") {
    return Asset(std::move(symbol), "Fixture", category, "USD", std::move(bars), "Test", "None", false);
}

std::vector<PriceBar> wave(int count, Date first = day("2000-01-03")) {
    std::vector<double> y;
    // A sine of amplitude 0.1 and period about 44 bars plus a drift of 0.0002 per bar, one daily
    // bar per index.
    for (int i = 0; i < count; ++i) y.push_back(0.1 * std::sin(i / 7.0) + 0.0002 * i);
    return test::barsOf(y, 1, first);
}

TEST(ChartPatternScan, ShortHistoriesGiveIneligibleScansOnEveryTimeframe) {
    const auto bars = wave(59);
    const auto scans = ChartPatternScanner::scan({assetWith(bars)}, bars.back().date);
    // There is one scan per timeframe even for an ineligible asset, in kAllTechnicalTimeframes
    // order.
    ASSERT_EQ(scans.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(scans[k].timeframe, kAllTechnicalTimeframes[k]);
        EXPECT_FALSE(scans[k].eligible);
        EXPECT_TRUE(scans[k].patterns.empty());
        EXPECT_EQ(scans[k].asset->id(), "Stocks:FIX");
    }
    // The ineligible daily scan still carries the whole 59-bar history.
    EXPECT_EQ(scans[0].bars.size(), 59u);
}

TEST(ChartPatternScan, EligibilityNeedsPositiveClosesAndShortGaps) {
    const auto bars = wave(70);
    EXPECT_TRUE(ChartPatternScanner::isEligible(bars, TechnicalTimeframe::daily));
    auto zero = bars;
    // A single zero close is enough to make the history ineligible.
    zero[30].close = 0;
    EXPECT_FALSE(ChartPatternScanner::isEligible(zero, TechnicalTimeframe::daily));
    auto twice = bars;
    // Two bars on the same date also make it ineligible.
    twice[31].date = twice[30].date;
    EXPECT_FALSE(ChartPatternScanner::isEligible(twice, TechnicalTimeframe::daily));
    for (const auto& [gapDays, eligible] : {std::pair{12, true}, std::pair{13, false}}) {
        auto gapped = bars;
        for (std::size_t i = 40; i < gapped.size(); ++i)
            gapped[i].date = gapped[i].date.addingSeconds((gapDays - 1) * Dates::kSecondsPerDay);
        EXPECT_EQ(ChartPatternScanner::isEligible(gapped, TechnicalTimeframe::daily), eligible) << gapDays;
    }
}

TEST(ChartPatternScan, StablecoinsAndRepairPendingHistoriesAreLeftOut) {
    const auto bars = wave(200);
    Asset repair = assetWith(bars);
    repair.source = "Marketstack";
    repair.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    const Asset stablecoin = assetWith(bars, AssetClass::crypto, "USDT-USD");
    // Only BTC survives, because the first asset carries repair-pending source text and USDT-USD
    // is a stablecoin symbol.
    const auto scans = ChartPatternScanner::scan({repair, stablecoin, assetWith(bars, AssetClass::crypto, "BTC")},
                                                 bars.back().date);
    // Three scans means one asset over the three timeframes.
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].asset->id(), "Crypto:BTC");
}

TEST(ChartPatternScan, WindowsAreCutAndOnlyBarsUpToAsOfCount) {
    // Bar 9000 of a daily history starting 1990-01-01 serves as the as-of date, so the bars after
    // it must be ignored.
    const auto bars = wave(10000, day("1990-01-01"));
    const Date asOf = bars[9000].date; // Saturday 2014-08-23
    const auto scans = ChartPatternScanner::scan({assetWith(bars)}, asOf);
    ASSERT_EQ(scans.size(), 3u);
    // The windows keep the last 420 daily, 280 three-day and 200 weekly bars.
    EXPECT_EQ(scans[0].bars.size(), 420u);
    EXPECT_EQ(scans[1].bars.size(), 280u);
    EXPECT_EQ(scans[2].bars.size(), 200u);
    EXPECT_EQ(scans[0].bars.back(), bars[9000]);
    // The week holding asOf is open: the last weekly bar is the Sunday before it.
    EXPECT_EQ(scans[2].bars.back().date, day("2014-08-17"));
    EXPECT_EQ(Dates::string(asOf), "2014-08-23");
    // 3-day groups count from the history's first bar: 9001 bars hold 3000 whole groups.
    EXPECT_EQ(scans[1].bars.back(), bars[8999]);
    for (const int extra : {1, 2}) {
        const auto later = ChartPatternScanner::scan({assetWith(bars)}, bars[9000 + extra].date);
        // As-of bar 9001 gives 9002 bars, still 3000 groups ending at bar 8999; as-of bar 9002
        // gives 9003 bars, 3001 groups ending at bar 9002.
        EXPECT_EQ(later[1].bars.back(), bars[extra == 1 ? 8999 : 9002]);
    }
    // An as-of date past the history ends the daily window at the last bar.
    EXPECT_EQ(ChartPatternScanner::scan({assetWith(bars)}, day("2100-01-01"))[0].bars.back(), bars.back());
}

TEST(ChartPatternScan, StopsBeforeTheNextAssetWhenAsked) {
    std::stop_source stop;
    // Stop is requested before the call, so not even the first asset is scanned.
    stop.request_stop();
    EXPECT_TRUE(ChartPatternScanner::scan({assetWith(wave(100))}, day("2030-01-01"), stop.get_token()).empty());
}

// A bullish Gartley completed at bar 60 (X 5, A 25, B 37, C 47), then a slow rise to the last bar.
std::vector<PriceBar> gartleyBars(int count, double tail = 0.001) {
    const double a = std::exp(0.2);
    const double b = a - 0.618 * (a - 1);
    const double d = a - 0.786 * (a - 1);
    // These are the same prices as the detection fixture: X 1.0, A about 1.2214, B about 1.0846, C
    // about 1.1842 and D about 1.0474.
    const double c = d + (a - b);
    // Bar 59 sits at the 70% retracement, so D's price first appears at bar 60. After that the log
    // close moves by tail per bar, with the last knot count - 61 bars past D.
    const auto y = test::logPath({{0, 0.1}, {5, 0.0}, {25, 0.2}, {37, std::log(b)}, {47, std::log(c)},
                                  {59, std::log(a - 0.70 * (a - 1))}, {60, std::log(d)},
                                  {count - 1, std::log(d) + tail * (count - 61)}});
    return test::barsOf(y, 1, day("2001-01-01"));
}

std::vector<TechnicalOutcome> replayed(const Asset& asset, double minimumQuality = 0) {
    auto outcomes = TechnicalPatternReplay::run(asset, TechnicalTimeframe::daily, day("1990-01-01"),
                                                day("2030-01-01"), minimumQuality);
    // Only Gartley outcomes are kept, so other formations the path happens to form do not change
    // the counts.
    std::erase_if(outcomes, [](const auto& o) { return o.kind != TechnicalPatternKind::gartley; });
    return outcomes;
}

TEST(TechnicalPatternReplay, RecordsAFormationOnceAtItsConfirmationStep) {
    EXPECT_TRUE(replayed(assetWith(gartleyBars(81))).empty()); // step 60 is never examined
    const auto bars = gartleyBars(82);
    const auto outcomes = replayed(assetWith(bars));
    ASSERT_EQ(outcomes.size(), 1u);
    const auto& outcome = outcomes[0];
    EXPECT_EQ(outcome.recognizedAt, bars[60].date);
    // Entry is the bar after recognition and exit is twenty bars after entry, so indices up to 81
    // are needed.
    EXPECT_EQ(outcome.entryDate, bars[61].date);
    EXPECT_EQ(outcome.exitDate, bars[81].date);
    // The return is the exit close over the entry close, minus one.
    EXPECT_DOUBLE_EQ(outcome.returnFraction, bars[81].close / bars[61].close - 1);
    EXPECT_EQ(outcome.direction, TechnicalDirection::bullish);
    EXPECT_EQ(outcome.assetID, "Stocks:FIX");
    EXPECT_FALSE(outcome.failedBreakout);
    EXPECT_EQ(replayed(assetWith(gartleyBars(140))).size(), 1u); // reported again later, taken once

    // The quality floor admits a formation of exactly that quality.
    EXPECT_EQ(replayed(assetWith(bars), outcome.quality).size(), 1u);
    // nextafter toward 100 gives the smallest double above the quality, which the floor then
    // excludes.
    EXPECT_TRUE(replayed(assetWith(bars), std::nextafter(outcome.quality, 100.0)).empty());
}

TEST(TechnicalPatternReplay, FailedBreakoutFollowsTheGuideLine) {
    // The close sinks below X, 0.0 in log terms, within the outcome bars.
    const auto outcomes = replayed(assetWith(gartleyBars(82, -0.004)));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].failedBreakout);
}

TEST(TechnicalPatternReplay, UnusableOutcomeBarsSkipTheFormation) {
    auto zero = gartleyBars(82);
    // A zero close at bar 70 lies inside the outcome bars 61 to 81.
    zero[70].close = 0;
    EXPECT_TRUE(replayed(assetWith(zero)).empty());
    for (const auto& [gapDays, recorded] : {std::pair{12, 1u}, std::pair{13, 0u}}) {
        auto gapped = gartleyBars(82);
        for (std::size_t i = 70; i < gapped.size(); ++i)
            gapped[i].date = gapped[i].date.addingSeconds((gapDays - 1) * Dates::kSecondsPerDay);
        EXPECT_EQ(replayed(assetWith(gapped)).size(), recorded) << gapDays;
    }
}

TEST(TechnicalPatternReplay, StablecoinsDemoAndRepairPendingHistoriesGiveNothing) {
    const auto bars = gartleyBars(82);
    Asset demo = assetWith(bars);
    demo.isDemo = true;
    Asset repair = assetWith(bars);
    repair.source = "Marketstack";
    repair.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    // The lower-case stablecoin symbol with a trailing space is left out, along with the demo and
    // repair-pending assets.
    for (const Asset& asset : {demo, repair, assetWith(bars, AssetClass::crypto, "usdt-usd ")})
        EXPECT_TRUE(TechnicalPatternReplay::run(asset, TechnicalTimeframe::daily, day("1990-01-01"),
                                                day("2030-01-01"), 0)
                        .empty());
}

} // namespace
} // namespace quorla
