/*
 * Checks PatternAgreement, which summarizes whether analog matches end up, down or flat. The
 * constructor takes the matches, optional per-match weights, how many leading matches to consider,
 * and two flags: the first decides isComplete, and calibratedRate needs both. Analogs with
 * unusable paths are dropped along with their weights, and the remaining weights are renormalized.
 * From these it reports counts, plain and weighted rates, Wilson 95% intervals, and effective
 * counts that merge analogs with overlapping outcome periods. It also gives a rate passed through
 * a WeightedCalibration logistic.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/PatternAgreement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorla {
namespace {

using test::analog;
using test::day;
constexpr auto bullish = AgreementDirection::bullish;
constexpr auto bearish = AgreementDirection::bearish;

// Two-point paths from 1: up() ends 10% higher and down() 10% lower.
Match up() { return analog({1, 1.1}); }
Match down() { return analog({1, 0.9}); }

TEST(PatternAgreement, NoAnalogs) {
    const auto none = PatternAgreement::none();
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.flat(), 0);
    EXPECT_EQ(none.distinctPeriods(), 0);
    EXPECT_FALSE(none.rate(bullish));
    EXPECT_FALSE(none.unweightedRate(bullish));
    EXPECT_FALSE(none.wilson95(bullish));
    EXPECT_EQ(none.effectiveCount(), 0);
    EXPECT_EQ(none.outcomeEffectiveCount(), 0);
    EXPECT_FALSE(none.isComplete());
    // An empty set with the first flag true is complete, so isComplete follows that flag rather
    // than the analog count.
    EXPECT_TRUE(PatternAgreement({}, std::nullopt, 0, true, true).isComplete());
    EXPECT_FALSE(PatternAgreement({}, std::nullopt, 0, false, true).isComplete());
}

TEST(PatternAgreement, KeepsUsableAnalogsAmongTheFirstTwenty) {
    std::vector<Match> matches(25, up());
    // A one-point path is unusable, and only the first twenty of 25 are considered, giving 19.
    matches[2].forwardPath = {1.1};
    EXPECT_EQ(PatternAgreement(matches, std::nullopt, 20, true, true).count(), 19);

    const double bad[] = {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")};
    for (const double value : bad) {
        // The dropped analog takes its weight with it: weights follow given positions.
        const std::vector<Match> three = {down(), analog({1, value}), up()};
        const PatternAgreement agreement(three, std::vector<double>{1, 100, 3}, 2, true, true);
        ASSERT_EQ(agreement.count(), 2) << value;
        // Weights stay tied to their positions: 100 leaves with the dropped analog, and 1 and 3
        // renormalize to 0.25 and 0.75.
        EXPECT_EQ(agreement.weights(), (std::vector<double>{0.25, 0.75}));
        EXPECT_DOUBLE_EQ(*agreement.rate(bullish), 0.75);
    }
}

TEST(PatternAgreement, UnusableWeights) {
    const std::vector<Match> matches = {up(), down(), up()};
    // A one-entry zero weight list gives no weights, so the weighted rate is empty while
    // unweightedRate still counts 2 of 3.
    const PatternAgreement shortZero(matches, std::vector<double>{0}, 3, true, true);
    EXPECT_TRUE(shortZero.weights().empty());
    EXPECT_FALSE(shortZero.rate(bullish));
    EXPECT_DOUBLE_EQ(*shortZero.unweightedRate(bullish), 2.0 / 3);

    const PatternAgreement shortPositive(matches, std::vector<double>{1, 1}, 3, true, true);
    // Missing trailing weights count as zero: {1, 1} over three matches normalizes to 0.5, 0.5, 0.
    EXPECT_EQ(shortPositive.weights(), (std::vector<double>{0.5, 0.5, 0}));

    // A single negative weight discards all weights; the direction counts are unaffected.
    const PatternAgreement negative(matches, std::vector<double>{1, -0.5, 1}, 3, true, true);
    EXPECT_TRUE(negative.weights().empty());
    EXPECT_FALSE(negative.rate(bullish));
    EXPECT_FALSE(negative.wilson95(bullish));
    EXPECT_EQ(negative.effectiveCount(), 0);
    EXPECT_EQ(negative.bullish(), 2);
    EXPECT_EQ(negative.bearish(), 1);
}

TEST(PatternAgreement, CountsRatesAndFlatOutcomes) {
    // analog({1, 1}) ends where it began, so it counts as flat.
    const std::vector<Match> matches = {up(), up(), analog({1, 1}), down(), up()};
    const PatternAgreement unweighted(matches, std::nullopt, 5, true, true);
    EXPECT_EQ(unweighted.bullish(), 3);
    EXPECT_EQ(unweighted.bearish(), 1);
    EXPECT_EQ(unweighted.flat(), 1);
    // Rates divide by all five analogs, flat included: 3/5 and 1/5.
    EXPECT_DOUBLE_EQ(*unweighted.rate(bullish), 0.6);
    EXPECT_DOUBLE_EQ(*unweighted.rate(bearish), 0.2);
    // Wilson interval of 3 in 5.
    const auto interval = *unweighted.wilson95(bullish);
    // With n = 5, p = 0.6 and z² ≈ 3.8415, the centre is about 0.5566 and the half-width about
    // 0.3258.
    EXPECT_NEAR(interval.lower, 0.23072, 1e-5);
    EXPECT_NEAR(interval.upper, 0.88237, 1e-5);

    // Weights that add up a hair short of 1 still give exactly 1 when every analog agrees.
    const std::vector<Match> allUp(3, up());
    const PatternAgreement weighted(allUp, std::vector<double>{0.1, 0.2, 0.3}, 3, true, true);
    EXPECT_EQ(*weighted.rate(bullish), 1.0);
    EXPECT_EQ(*weighted.rate(bearish), 0.0);
}

TEST(PatternAgreement, EffectiveCountsMergeOverlappingOutcomes) {
    const auto window = [](const char* end, const char* futureEnd) { return analog({1, 1.1}, 1, day(end), day(futureEnd)); };
    const std::vector<Match> same = {window("2010-01-01", "2010-04-01"), window("2010-01-01", "2010-04-01")};
    const PatternAgreement twins(same, std::vector<double>{0.5, 0.5}, 2, true, true);
    // Equal weights 0.5 and 0.5 give 2, matching 1/(0.5² + 0.5²), but identical outcome periods
    // merge into one group, so the outcome count is 1.
    EXPECT_DOUBLE_EQ(twins.effectiveCount(), 2);
    EXPECT_DOUBLE_EQ(twins.outcomeEffectiveCount(), 1);
    EXPECT_EQ(twins.distinctPeriods(), 1);

    // Groups by window end: the later-listed earlier window opens the first group.
    const std::vector<Match> three = {window("2010-03-01", "2010-06-01"), window("2010-01-01", "2010-04-01"),
                                      window("2011-01-01", "2011-04-01")};
    const PatternAgreement grouped(three, std::vector<double>{0.25, 0.25, 0.5}, 3, true, true);
    // The Jan–Apr and Mar–Jun windows overlap and merge into weight 0.5; with the 2011 window's
    // 0.5 the count is 1/(0.25 + 0.25) = 2.
    EXPECT_DOUBLE_EQ(grouped.outcomeEffectiveCount(), 2);
    EXPECT_EQ(grouped.distinctPeriods(), 2);
    // A weighted interval uses the outcome effective count as n.
    const auto interval = *grouped.wilson95(bullish);
    EXPECT_EQ(interval.upper, 1);
    // Every analog is bullish, so with n = 2 the lower bound is n/(n + z²).
    EXPECT_NEAR(interval.lower, 2 / (3.8414588206941254 + 2), 1e-12);
}

TEST(PatternAgreement, CalibratedRateOnlyForCompleteWeightedSets) {
    WeightedCalibration calibration;
    calibration.probability["bullish"] = {0, 1, 10};
    const std::vector<Match> matches(4, up());
    const std::vector<double> weights(4, 0.25);
    const PatternAgreement complete(matches, weights, 4, true, true);
    // rate 1 with effective count 4: smoothed (4 + 0.5) / 5 = 0.9, and the identity logistic gives it back.
    EXPECT_NEAR(*complete.calibratedRate(bullish, calibration), 0.9, 1e-12);
    EXPECT_FALSE(complete.calibratedRate(bearish, calibration)); // no "bearish" logistic
    // Without a calibration there is no calibrated rate.
    EXPECT_FALSE(complete.calibratedRate(bullish, std::nullopt));

    // The second flag false blocks calibration.
    EXPECT_FALSE(PatternAgreement(matches, weights, 4, true, false).calibratedRate(bullish, calibration));
    // Without weights, calibration is not applied.
    EXPECT_FALSE(PatternAgreement(matches, std::nullopt, 4, true, true).calibratedRate(bullish, calibration));
    // Asking for five analogs when four are given leaves the set incomplete.
    EXPECT_FALSE(PatternAgreement(matches, weights, 5, true, true).calibratedRate(bullish, calibration));
    // The first flag false blocks calibration too.
    EXPECT_FALSE(PatternAgreement(matches, weights, 4, false, true).calibratedRate(bullish, calibration));
    auto strict = matches;
    strict[1].strictMetrics = StrictMatchMetrics{};
    // Strict metrics on any one match rule out calibration.
    EXPECT_FALSE(PatternAgreement(strict, weights, 4, true, true).calibratedRate(bullish, calibration));
}

} // namespace
} // namespace quorla
