/*
 * Tests the strict forecast helpers and the scenario built from them. weights turns ascending
 * distances into capped weights, and overlap measures how much two outcome periods share. apply
 * takes a search result, the target and a policy; it rebuilds the agreement and, when the inputs
 * allow, blends the target's drift with the weighted analog paths. A calibration adds a path band
 * and an endpoint range when it matches the policy key, the analog weight and the
 * look-back/horizon pair.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/StrictPatternForecast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quorla {
namespace {

using test::dailyBars;
using test::day;
using test::makeAsset;

// Valid distances are non-empty, ascending, finite and non-negative; anything else gives no
// weights. The weights sum to 1, and among the cases ten spread distances give 0.2 to the three
// closest while the rest decay.
TEST(StrictPatternForecast, CappedWeights) {
    const struct {
        std::vector<double> distances;
        std::vector<double> weights;
    } cases[] = {
        {{0, 1}, {0.5, 0.5}},
        {{0, 0.25, 0.5, 0.75, 1}, {0.2, 0.2, 0.2, 0.2, 0.2}},
        {{0, 1.0 / 9, 2.0 / 9, 3.0 / 9, 4.0 / 9, 5.0 / 9, 6.0 / 9, 7.0 / 9, 8.0 / 9, 1},
         {0.2, 0.2, 0.2, 0.1426, 0.0946, 0.0628, 0.0417, 0.0277, 0.0184, 0.0122}},
        {{0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, std::vector<double>(6, 1.0 / 6)},
        {{0.7}, {1}},
        {{0.3, 0.2}, {}},
        {{0, std::nan("")}, {}},
        {{-0.1, 0.2}, {}},
        {{0, std::numeric_limits<double>::infinity()}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        const auto weights = StrictPatternForecast::weights(c.distances);
        ASSERT_EQ(weights.size(), c.weights.size()) << c.distances.size();
        double sum = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            EXPECT_NEAR(weights[i], c.weights[i], 5e-5) << i;
            // The cap is 0.2 unless that cannot sum to 1, when 1/n applies: one distance gets
            // weight 1, two get 0.5 each.
            EXPECT_LE(weights[i], std::max(0.2, 1.0 / weights.size()) + 1e-14);
            sum += weights[i];
        }
        if (!weights.empty()) {
            EXPECT_NEAR(sum, 1, 1e-12);
        }
    }
}

// Overlap is the shared time over the shorter period's length. January 5 to 10 shares 5 of the
// first period's 9 days, giving 5/9.
TEST(StrictPatternForecast, OverlapOfOutcomePeriods) {
    EXPECT_EQ(StrictPatternForecast::overlap(day("2020-01-01"), day("2020-01-02"), day("2020-01-01"), day("2020-01-02")), 1);
    EXPECT_DOUBLE_EQ(StrictPatternForecast::overlap(day("2020-01-01"), day("2020-01-10"), day("2020-01-05"), day("2020-01-30")), 5.0 / 9);
    EXPECT_EQ(StrictPatternForecast::overlap(day("2020-01-01"), day("2020-01-10"), day("2020-02-05"), day("2020-03-30")), 0);
    // Outcome periods of 182 days: 60 days shared is too much for the strict selection, 45 days is not.
    const Date end = day("2020-01-01");
    const Date future = end.addingSeconds(182 * 86400.0);
    const auto shared = [&](double days) {
        const Date laterEnd = end.addingSeconds((182 - days) * 86400.0);
        return StrictPatternForecast::overlap(end, future, laterEnd, laterEnd.addingSeconds(182 * 86400.0));
    };
    // 60 shared days of 182 is about 0.33, above the 0.25 limit. 45 days gives 0.247, and 45.5
    // gives exactly 0.25.
    EXPECT_NEAR(shared(60), 0.33, 0.01);
    EXPECT_GT(shared(60), 0.25);
    EXPECT_NEAR(shared(45), 0.247, 0.001);
    EXPECT_EQ(shared(45.5), 0.25);
    // A zero-length interval counts as one second long.
    EXPECT_EQ(StrictPatternForecast::overlap(day("2020-01-05"), day("2020-01-05"), day("2020-01-01"), day("2020-01-10")), 0);
}

// Ten years from 100 to 1,000: drift ln(10)/10 a year.
Asset risingTarget() {
    // 3654 daily closes following 100·10^(i/3653), reaching 1,000 at bar 3653.
    return makeAsset("TGT", dailyBars(day("2010-01-01"), 3654, [](std::size_t i) { return 100 * std::pow(10.0, i / 3653.0); }));
}

// A strict analog with fixed dates, similarity 100/(1 + distance), fixed strict metrics, and the
// given forward path and risk scale.
Match strictAnalog(double distance, std::vector<double> forward, double riskScale = 1) {
    return Match(day("2005-01-01"), day("2005-07-01"), day("2005-10-01"), 100 / (1 + distance), distance, {1, 1.05},
                 std::move(forward), "Stocks:A", "A", "A", AssetClass::stocks, riskScale, StrictMatchMetrics{0.95, 0.3, 1.1, 0.6, true, true});
}

PatternResult strictResult(std::size_t count) {
    PatternResult result{{}, day("2019-01-01"), {1, 1.1}};
    for (std::size_t i = 0; i < count; ++i) {
        // i % 3 gives endpoints 0.96, 1.01 and 1.06 in turn, with the midpoint halfway. Distances
        // rise by 0.1 so they stay ascending, and the risk scales alternate 1 and 1.1.
        const double end = 1 + (static_cast<double>(i % 3) - 0.8) * 0.05;
        result.matches.push_back(strictAnalog(0.1 * static_cast<double>(i), {1, 1 + (end - 1) / 2, end}, 1 + 0.1 * static_cast<double>(i % 2)));
    }
    // Look-back 12 with the six-month horizon forms the "12-6" pair the band test uses.
    result.lookbackMonths = 12;
    return result;
}

// Tier 1 with the regime test and analog weight 0.35, whose key is "t1-f0-r1".
const StrictPatternPolicy kPolicy(1, false, true, 0.35);

TEST(StrictPatternForecast, ScenarioFromFiveAnalogs) {
    const auto target = risingTarget();
    const auto input = strictResult(6);
    const auto result = StrictPatternForecast::apply(input, target, Horizon::threeMonths, kPolicy, std::nullopt);
    ASSERT_TRUE(result.estimate);
    const auto& estimate = *result.estimate;
    const auto w = StrictPatternForecast::weights(std::vector<double>{0, 0.1, 0.2, 0.3, 0.4, 0.5});
    // A quarter of the ten-year yearly drift: ln 10 / 10 / 4 ≈ 0.0576.
    const double drift = PatternForecast::drift(target.bars, Horizon::threeMonths);
    EXPECT_NEAR(drift, std::log(10.0) / 10 / 4, 1e-4);
    for (std::size_t t = 0; t < 3; ++t) {
        double analogLog = 0;
        // Each analog's log path is scaled by its risk scale before it is weighted.
        for (std::size_t i = 0; i < 6; ++i) analogLog += w[i] * input.matches[i].riskScale * std::log(input.matches[i].forwardPath[t]);
        EXPECT_NEAR(estimate.unshrunkPath[t], std::exp(analogLog), 1e-12);
        // Point t of three lies t/2 through the horizon. The drift line gets 0.65 of the log, the
        // weighted analog log gets 0.35, and point 0 stays at exactly 1.
        EXPECT_NEAR(estimate.path[t], std::exp(0.65 * drift * t / 2 + 0.35 * analogLog), 1e-12);
    }
    EXPECT_EQ(estimate.path[0], 1);
    EXPECT_EQ(estimate.label, "Strict historical scenario");
    EXPECT_EQ(estimate.analogWeight, 0.35);
    ASSERT_EQ(estimate.peerPaths.size(), 6u);
    // A peer path is the forward path raised to the risk scale, here 1.1 for match 1.
    EXPECT_NEAR(estimate.peerPaths[1][2], std::pow(input.matches[1].forwardPath[2], 1.1), 1e-12);
    EXPECT_TRUE(estimate.lowerPath.empty() && estimate.upperPath.empty());
    EXPECT_FALSE(estimate.endpointRange);

    EXPECT_TRUE(result.requiresWeightedEstimate);
    EXPECT_TRUE(result.agreement.isComplete());
    EXPECT_EQ(result.agreement.weights().size(), 6u);
    // The reported agreement is the stronger of the bullish and bearish shares.
    EXPECT_EQ(estimate.agreement, std::max(result.agreement.bullish(), result.agreement.bearish()));

    // Analog weight 1 keeps the analog path alone; 0 gives the drift line.
    StrictPatternPolicy pure = kPolicy;
    pure.analogWeight = 1;
    const auto analogOnly = StrictPatternForecast::apply(input, target, Horizon::threeMonths, pure, std::nullopt);
    EXPECT_EQ(analogOnly.estimate->path, analogOnly.estimate->unshrunkPath);
    pure.analogWeight = 0;
    const auto driftOnly = StrictPatternForecast::apply(input, target, Horizon::threeMonths, pure, std::nullopt);
    for (std::size_t t = 0; t < 3; ++t) EXPECT_DOUBLE_EQ(driftOnly.estimate->path[t], std::exp(drift * t / 2));
}

// Each case must abstain: fewer than five or more than twenty matches, unequal or one-point paths,
// a zero point, unsorted distances, tier 3, a NaN weight, or a scenario that overflows.
TEST(StrictPatternForecast, Abstentions) {
    const auto target = risingTarget();
    const struct {
        const char* what;
        std::function<void(PatternResult&, StrictPatternPolicy&)> change;
    } cases[] = {
        {"four matches", [](auto& r, auto&) { r.matches.erase(r.matches.begin() + 4, r.matches.end()); }},
        {"twenty-one matches", [](auto& r, auto&) { r = strictResult(21); }},
        {"paths of different lengths", [](auto& r, auto&) { r.matches[3].forwardPath.push_back(1.1); }},
        {"a path point of 0", [](auto& r, auto&) { r.matches[2].forwardPath[1] = 0; }},
        {"a one-point path", [](auto& r, auto&) {
             for (auto& m : r.matches) m.forwardPath = {1};
         }},
        {"distances out of order", [](auto& r, auto&) { std::swap(r.matches[0], r.matches[1]); }},
        {"tier 3", [](auto&, auto& p) { p.tier = 3; }},
        {"analog weight NaN", [](auto&, auto& p) { p.analogWeight = std::nan(""); }},
        {"an overflowing scenario", [](auto& r, auto&) { r.matches[0].riskScale = 1e308; }},
    };
    // Each case starts from six valid matches and the reference policy.
    for (const auto& c : cases) {
        auto input = strictResult(6);
        auto policy = kPolicy;
        c.change(input, policy);
        const auto result = StrictPatternForecast::apply(input, target, Horizon::sixMonths, policy, std::nullopt);
        EXPECT_FALSE(result.estimate) << c.what;
        EXPECT_TRUE(result.requiresWeightedEstimate) << c.what;
        EXPECT_FALSE(result.projection()) << c.what;
    }
    // The agreement is rebuilt also when the forecast abstains.
    auto four = strictResult(4);
    // With four matches the stale estimate is dropped, and the agreement is rebuilt over those
    // four, weighted but not source-complete.
    four.estimate = PatternEstimate{{1, 1.1}, {1, 1.1}, 1, "old", 2};
    const auto abstained = StrictPatternForecast::apply(four, target, Horizon::sixMonths, kPolicy, std::nullopt);
    EXPECT_FALSE(abstained.estimate);
    EXPECT_EQ(abstained.agreement.requiredCount(), 4);
    EXPECT_FALSE(abstained.agreement.sourceComplete());
    EXPECT_TRUE(abstained.agreement.isWeighted());
    EXPECT_EQ(abstained.agreement.weights().size(), 4u);
}

// The band needs the policy key, an analog weight equal to the policy's, a look-back on the result
// and an entry for the look-back/horizon pair.
TEST(StrictPatternForecast, CalibratedBandOnlyForItsPolicyAndPair) {
    const auto calm = makeAsset("CALM", dailyBars(day("2015-01-01"), 2000, [](std::size_t i) { return 100 + 0.01 * i; }));
    const auto wild = makeAsset("WILD", dailyBars(day("2015-01-01"), 2000, [](std::size_t i) { return i % 2 ? 300.0 : 100.0; }));
    // 1.2 scales the path band and 1.6 the endpoint range.
    const StrictCalibration calibration{"t1-f0-r1", 0.35, {{"12-6", {1.2, 1.6, 40}}}};

    const auto banded = StrictPatternForecast::apply(strictResult(5), calm, Horizon::sixMonths, kPolicy, calibration);
    const auto& estimate = *banded.estimate;
    ASSERT_EQ(estimate.lowerPath.size(), 3u);
    // √0.5 is the share of a year in a six-month horizon.
    const double sigma = std::sqrt(0.5) * 0.05; // calm: "vol12" below 0.05 counts as 0.05
    EXPECT_EQ(estimate.lowerPath[0], estimate.path[0]);
    EXPECT_EQ(estimate.upperPath[0], estimate.path[0]);
    // The band widens with the square root of elapsed time: 1.2·σ·√0.5 at the midpoint and 1.2·σ
    // at the end, collapsing onto the path at the start.
    EXPECT_NEAR(std::log(estimate.upperPath[1] / estimate.path[1]), 1.2 * sigma * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::log(estimate.path[2] / estimate.lowerPath[2]), 1.2 * sigma, 1e-12);
    ASSERT_TRUE(estimate.endpointRange);
    EXPECT_NEAR(std::log(estimate.endpointRange->upper / estimate.path[2]), 1.6 * sigma, 1e-12);
    EXPECT_NEAR(std::log(estimate.path[2] / estimate.endpointRange->lower), 1.6 * sigma, 1e-12);

    const auto wildBand = StrictPatternForecast::apply(strictResult(5), wild, Horizon::sixMonths, kPolicy, calibration);
    // For the alternating 100/300 series the volatility enters as 2.0.
    EXPECT_NEAR(std::log(wildBand.estimate->endpointRange->upper / wildBand.estimate->path[2]), 1.6 * std::sqrt(0.5) * 2.0, 1e-12);

    const struct {
        const char* what;
        std::function<void(PatternResult&, StrictPatternPolicy&, StrictCalibration&, Asset&)> change;
    } noBand[] = {
        {"another policy key", [](auto&, auto& p, auto&, auto&) { p.sameFamily = true; }},
        {"analog weight 1e-9 apart", [](auto&, auto&, auto& c, auto&) { c.analogWeight += 1e-9; }},
        {"no look-back on the result", [](auto& r, auto&, auto&, auto&) { r.lookbackMonths.reset(); }},
        {"no band for the pair", [](auto& r, auto&, auto&, auto&) { r.lookbackMonths = 6; }},
        {"target without features", [](auto&, auto&, auto&, auto& t) { t.bars.resize(100); }},
    };
    // Each mismatch must keep the estimate and drop only the path band and the endpoint range.
    for (const auto& c : noBand) {
        auto input = strictResult(5);
        auto policy = kPolicy;
        auto changed = calibration;
        auto target = calm;
        c.change(input, policy, changed, target);
        const auto result = StrictPatternForecast::apply(input, target, Horizon::sixMonths, policy, changed);
        ASSERT_TRUE(result.estimate) << c.what;
        EXPECT_TRUE(result.estimate->lowerPath.empty() && result.estimate->upperPath.empty()) << c.what;
        EXPECT_FALSE(result.estimate->endpointRange) << c.what;
    }
}

} // namespace
} // namespace quorla
