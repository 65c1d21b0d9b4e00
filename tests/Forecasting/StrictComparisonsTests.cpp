/*
 * Exercises the strict analog search on synthetic prices built from a 100-day cycle, where a
 * target's own earlier windows and copies under other symbols give near-exact matches. A library
 * is built from a pool, a look-back and an outcome horizon. strictComparisons returns one result
 * per policy, while strictMatch carries a single policy through to the forecast. The tests cover
 * results with no query, the straight-line case, one analog per instrument, scope and family
 * filters, demo targets, cancellation, the market-regime test and a complete scenario.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/SeriesHelpers.hpp"
#include "Forecasting/StrictPatternForecast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace quorla {
namespace {

using test::dailyBars;
using test::day;
using test::makeAsset;

// A cycle of 100 days on a gentle rise: every window has close relatives one or more cycles earlier.
std::vector<PriceBar> cycleBars(std::size_t count, double phase = 0, Date first = day("2012-01-02")) {
    // The log price is a drift of 0.0003 a day, plus a 100-day sine of amplitude 0.08, plus a
    // small ripple. phase shifts the series by that many days.
    return dailyBars(first, count, [phase](std::size_t i) {
        const double t = static_cast<double>(i) + phase;
        return 100 * std::exp(0.0003 * t + 0.08 * std::sin(2 * std::numbers::pi * t / 100) + 0.01 * std::sin(t / 3));
    });
}

// The target: the first `count` bars of the cycle, so that its own earlier windows lie in the library.
Asset cycleTarget(std::size_t count = 1500) { return makeAsset("X", cycleBars(count)); }

// Tier 0 with neither the family test nor the regime test, and analog weight 0.3.
const StrictPatternPolicy kLoose(0, false, false, 0.3);

TEST(StrictComparisons, EarlyAndBaseResults) {
    const CrossAssetPatterns library({makeAsset("X", cycleBars(2000))}, Horizon::sixMonths, Horizon::threeMonths);
    // An empty policy list gives an empty result list, not placeholders.
    EXPECT_TRUE(library.strictComparisons(cycleTarget(), MatchScope::allAssets, {}).empty());

    // A stablecoin symbol, a 30-bar history and a Marketstack source with that adjustment note
    // each get one placeholder per policy. Each placeholder has no query, no policy and no
    // matches, and still requires the weighted estimate.
    const std::vector<StrictPatternPolicy> two{kLoose, StrictPatternPolicy(2, true, true, 0.5)};
    const Asset stablecoin = makeAsset("BUSD", cycleBars(600), AssetClass::crypto);
    const Asset tooShort = makeAsset("S", cycleBars(30));
    Asset repairPending = makeAsset("R", cycleBars(600));
    repairPending.source = "Marketstack";
    repairPending.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    for (const Asset* target : std::initializer_list<const Asset*>{&stablecoin, &tooShort, &repairPending}) {
        const auto results = library.strictComparisons(*target, MatchScope::allAssets, two);
        ASSERT_EQ(results.size(), 2u) << target->symbol;
        for (const auto& result : results) {
            EXPECT_TRUE(result.requiresWeightedEstimate);
            EXPECT_FALSE(result.queryStart);
            EXPECT_FALSE(result.strictPolicy);
            EXPECT_TRUE(result.matches.empty());
        }
    }

    // A flat recent window: the query and the policy, but nothing searched.
    const auto flat = makeAsset("F", dailyBars(day("2015-01-01"), 600, [](std::size_t) { return 42.0; }));
    // A constant price gives a normalised path of 49 ones. The query and policy are filled in, yet
    // no window counts as eligible.
    const auto results = library.strictComparisons(flat, MatchScope::allAssets, two);
    ASSERT_EQ(results.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
        const auto& result = results[p];
        EXPECT_TRUE(result.queryStart);
        EXPECT_EQ(result.observedPath, std::vector<double>(49, 1.0));
        EXPECT_EQ(result.strictPolicy, two[p]);
        EXPECT_EQ(result.lookbackMonths, 6);
        EXPECT_TRUE(result.matches.empty());
        EXPECT_EQ(result.eligibleWindows, 0);
        EXPECT_TRUE(result.requiresWeightedEstimate);
    }
}

TEST(StrictComparisons, StraightLineTargetAcceptsNothing) {
    // Bars at exactly the 49 sampling instants of a 3-month window, growing steadily: the shape is a
    // straight line, its twelve increments are equal and their centred energy vanishes.
    const Date first = day("2020-01-01");
    // Three months split into 48 equal steps, so the 49 bars fall exactly on the sampling
    // instants.
    const double step = day("2020-04-01").secondsSince(first) / 48;
    std::vector<PriceBar> bars;
    for (int m = 0; m <= 48; ++m) bars.push_back({first.addingSeconds(step * m), 100 * std::exp(0.004 * m)});
    const auto line = makeAsset("LINE", bars);
    const auto rising = makeAsset("UP", dailyBars(day("2012-01-02"), 2000, [](std::size_t i) {
        return 100 * std::exp(0.001 * static_cast<double>(i) + 0.002 * std::sin(static_cast<double>(i)));
    }));
    // A three-month look-back, so the query covers exactly the line's 49 bars.
    const CrossAssetPatterns library({rising}, Horizon::threeMonths, Horizon::threeMonths);
    const auto result = library.strictComparisons(line, MatchScope::allAssets, {kLoose}).front();
    // There are windows to compare, but with zero increment energy no candidate passes the quality
    // tests.
    EXPECT_GT(result.eligibleWindows, 0);
    EXPECT_EQ(result.qualityCandidates, 0);
    EXPECT_TRUE(result.matches.empty());
}

TEST(StrictComparisons, OwnInstrumentServesOnceAndOverlappingCopiesGiveWay) {
    const auto target = cycleTarget();
    // The target's instrument twice, and a copy of it under another symbol with the very same windows.
    const CrossAssetPatterns library({makeAsset("X", cycleBars(2000)), makeAsset("Y", cycleBars(2000)),
                                      makeAsset("X", cycleBars(2000))},
                                     Horizon::sixMonths, Horizon::threeMonths);
    const auto result = library.strictComparisons(target, MatchScope::allAssets, {kLoose}).front();
    // X and Y tie on every window and X's id comes first; Y may only add a window whose outcome
    // period barely overlaps X's, and X's second history adds nothing.
    ASSERT_EQ(result.matches.size(), 2u);
    const auto& own = result.matches[0];
    const auto& copy = result.matches[1];
    EXPECT_EQ(own.assetID, "Stocks:X");
    EXPECT_EQ(copy.assetID, "Stocks:Y");
    EXPECT_LE(own.distance, copy.distance);
    EXPECT_LE(StrictPatternForecast::overlap(own.end, own.futureEnd, copy.end, copy.futureEnd), 0.25);
    // Many windows pass quality, yet the one-per-instrument and overlap rules cut them to two.
    EXPECT_GT(result.qualityCandidates, 20);
    for (const auto& match : result.matches) EXPECT_LT(match.futureEnd, *result.queryStart);
    // With two matches the agreement needs both and stays incomplete, since five are needed.
    EXPECT_EQ(result.agreement.requiredCount(), 2);
    EXPECT_FALSE(result.agreement.isComplete());
}

TEST(StrictComparisons, ScopeFamilyDemoAndCancellation) {
    const auto target = cycleTarget();
    const CrossAssetPatterns library({makeAsset("X", cycleBars(2000)), makeAsset("ZZ", cycleBars(2000), AssetClass::crypto)},
                                     Horizon::sixMonths, Horizon::threeMonths);
    const StrictPatternPolicy family(0, true, false, 0.3);
    const auto results = library.strictComparisons(target, MatchScope::allAssets, {kLoose, family});
    // Equal windows: the crypto copy sorts first by id, unless the policy keeps to the equity family.
    ASSERT_FALSE(results[0].matches.empty());
    // "Crypto:ZZ" sorts before "Stocks:X", so on equal distances the crypto copy leads under the
    // loose policy.
    EXPECT_EQ(results[0].matches[0].assetID, "Crypto:ZZ");
    ASSERT_FALSE(results[1].matches.empty());
    for (const auto& match : results[1].matches) EXPECT_EQ(match.category, AssetClass::stocks);
    // The family test removes the crypto windows, so it keeps strictly fewer candidates.
    EXPECT_LT(results[1].qualityCandidates, results[0].qualityCandidates);

    // The sameCategory scope filters the pool, here with the loose policy.
    const auto sameCategory = library.strictComparisons(target, MatchScope::sameCategory, {kLoose})[0];
    ASSERT_FALSE(sameCategory.matches.empty());
    for (const auto& match : sameCategory.matches) EXPECT_EQ(match.category, AssetClass::stocks);

    auto demo = target;
    demo.isDemo = true;
    // A demo target is not searched: no matches and no eligible windows.
    const auto demoResult = library.strictComparisons(demo, MatchScope::allAssets, {kLoose})[0];
    EXPECT_TRUE(demoResult.matches.empty());
    EXPECT_EQ(demoResult.eligibleWindows, 0);

    // The stop is requested before the call, yet the search still returns one placeholder per
    // policy, each without a query.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = library.strictComparisons(target, MatchScope::allAssets, {kLoose, family}, stop.get_token());
    ASSERT_EQ(cancelled.size(), 2u);
    for (const auto& result : cancelled) {
        EXPECT_FALSE(result.queryStart);
        EXPECT_TRUE(result.requiresWeightedEstimate);
    }
}

TEST(StrictComparisons, RegimeNeedsTheMarketIndex) {
    const auto target = cycleTarget();
    const auto index = makeAsset("SPX", dailyBars(day("2010-01-04"), 3000, [](std::size_t i) {
        return 1000 * std::exp(0.0004 * static_cast<double>(i) + 0.01 * std::sin(static_cast<double>(i) / 5));
    }), AssetClass::indexes);
    // The second policy differs from kLoose only in requiring a regime match.
    const std::vector<StrictPatternPolicy> policies{kLoose, StrictPatternPolicy(0, false, true, 0.3)};

    const CrossAssetPatterns without({makeAsset("X", cycleBars(2000))}, Horizon::sixMonths, Horizon::threeMonths);
    const auto plain = without.strictComparisons(target, MatchScope::sameCategory, policies);
    ASSERT_FALSE(plain[0].matches.empty());
    for (const auto& match : plain[0].matches) EXPECT_FALSE(match.strictMetrics->regimeMatches);
    // Without an index in the pool, the loose policy finds matches whose regime flag is false, and
    // the regime policy admits no candidate.
    EXPECT_EQ(plain[1].qualityCandidates, 0);

    const CrossAssetPatterns with({makeAsset("X", cycleBars(2000)), index}, Horizon::sixMonths, Horizon::threeMonths);
    const auto regime = with.strictComparisons(target, MatchScope::sameCategory, policies);
    ASSERT_FALSE(regime[1].matches.empty());
    // Once the SPX index joins the pool, every match kept by the regime policy has a matching
    // regime.
    for (const auto& match : regime[1].matches) EXPECT_TRUE(match.strictMetrics->regimeMatches);
}

TEST(StrictComparisons, StrictMatchGivesTheScenario) {
    // Peers on the same cycle at other phases supply windows whose outcomes do not overlap.
    std::vector<Asset> pool;
    // Phases 0, 12.5 … 87.5 days spread the eight peers over one cycle, so their similar windows
    // fall on different dates and can pass the overlap rule together.
    for (int k = 0; k < 8; ++k) pool.push_back(makeAsset("P" + std::to_string(k), cycleBars(2000, 12.5 * k)));
    const CrossAssetPatterns library(pool, Horizon::sixMonths, Horizon::threeMonths);
    const auto target = cycleTarget();
    // With at least five matches, the single-policy search carries through to a scenario estimate.
    const auto result = library.strictMatch(target, MatchScope::allAssets, kLoose);
    ASSERT_GE(result.matches.size(), 5u);
    ASSERT_TRUE(result.estimate);
    EXPECT_EQ(result.estimate->label, "Strict historical scenario");
    EXPECT_EQ(result.strictPolicy, kLoose);
    EXPECT_TRUE(result.agreement.isComplete());
    EXPECT_TRUE(result.projection());
}

} // namespace
} // namespace quorla
