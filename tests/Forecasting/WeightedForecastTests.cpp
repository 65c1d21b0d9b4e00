/*
 * Tests for the weighted analog forecast. A policy picks a count of closest analogs, turns their
 * distances into weights with a named kernel, and names how to combine their log returns. A
 * calibration file adds logistic probability fits and spread bands per horizon, and loads only
 * beside a policy of the same version. apply takes the analogs from the agreement rather than from
 * the result's short match list, keeps the policy's count of them, and blends their weighted,
 * risk-scaled centre with the target's drift by the analog weight. It yields an estimate only when
 * the full analog set and every risk scale are usable.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/ClosestPatternForecast.hpp"
#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/ResourceFixture.hpp"
#include "Forecasting/WeightedPatternForecast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorla {
namespace {

using test::analog;
using test::day;

// The fields are, in order, count 5, the distance kernel, ratio 40, risk scaling on, geometric
// aggregation, analog weight 0.5 and the version, the same order the JSON dump uses.
WeightedPatternPolicy validPolicy() { return {5, "distance", 40, true, "geometric", 0.5, "1.0"}; }

TEST(WeightedPatternPolicy, Validity) {
    EXPECT_TRUE(validPolicy().isValid());
    // Each change alone keeps the policy valid: count 20, the rank kernel, ratio 1, median
    // aggregation, and analog weight -0.0 or 1.
    const std::function<void(WeightedPatternPolicy&)> valid[] = {
        [](auto& p) { p.count = 20; }, [](auto& p) { p.kernel = "rank"; }, [](auto& p) { p.ratio = 1; },
        [](auto& p) { p.aggregation = "median"; }, [](auto& p) { p.analogWeight = -0.0; },
        [](auto& p) { p.analogWeight = 1; }};
    // Each change alone breaks the policy: count 4, an unknown kernel, a ratio below 1 or
    // infinite, an unknown aggregation, and a weight above 1 or NaN.
    const std::function<void(WeightedPatternPolicy&)> invalid[] = {
        [](auto& p) { p.count = 4; }, [](auto& p) { p.kernel = "gauss"; }, [](auto& p) { p.ratio = 0.5; },
        [](auto& p) { p.ratio = std::numeric_limits<double>::infinity(); }, [](auto& p) { p.aggregation = "mean"; },
        [](auto& p) { p.analogWeight = 1.5; }, [](auto& p) { p.analogWeight = std::nan(""); }};
    for (const auto& change : valid) {
        auto policy = validPolicy();
        change(policy);
        EXPECT_TRUE(policy.isValid());
    }
    for (const auto& change : invalid) {
        auto policy = validPolicy();
        change(policy);
        EXPECT_FALSE(policy.isValid());
        // An invalid policy returns no weights at all, even for a well-formed distance list.
        EXPECT_TRUE(policy.weights(std::vector<double>{0, 1, 2, 3, 4}).empty());
    }
}

TEST(WeightedPatternPolicy, Weights) {
    auto rank = validPolicy();
    rank.kernel = "rank";
    // The rank kernel ignores distance values: five equal distances still get falling weights that
    // sum to about 1.
    const auto ranked = rank.weights(std::vector<double>{9, 9, 9, 9, 9});
    const double expected[] = {0.608, 0.242, 0.096, 0.038, 0.015};
    ASSERT_EQ(ranked.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(ranked[i], expected[i], 5e-4);

    const auto policy = validPolicy();
    // Matches the five-closest weights, whose constant is this ratio's logarithm.
    EXPECT_EQ(policy.weights(std::vector<double>{0, 1, 2, 3, 4}),
              ClosestPatternForecast::weights(std::vector<double>{0, 1, 2, 3, 4}));
    // Distances that differ by less than about 1e-12 count as equal and get exactly equal weights
    // of 0.2.
    for (const double w : policy.weights(std::vector<double>{1, 1 + 1e-13, 1, 1, 1 + 5e-13})) EXPECT_EQ(w, 0.2);
    // Distances must be sorted ascending and non-negative, and their number must equal the policy
    // count: four distances give nothing.
    EXPECT_TRUE(policy.weights(std::vector<double>{1, 0, 2, 3, 4}).empty());
    EXPECT_TRUE(policy.weights(std::vector<double>{-1, 0, 2, 3, 4}).empty());
    EXPECT_TRUE(policy.weights(std::vector<double>{0, 1, 2, 3}).empty());
    auto equal = validPolicy();
    equal.kernel = "equal";
    EXPECT_EQ(equal.weights(std::vector<double>{0, 1, 2, 3, 4}), std::vector<double>(5, 0.2));
    auto one = validPolicy();
    one.ratio = 1;
    // With ratio 1 the distance kernel flattens to equal weights, up to rounding.
    for (const double w : one.weights(std::vector<double>{0, 1, 2, 3, 4})) EXPECT_DOUBLE_EQ(w, 0.2);
}

const char* kPolicyText = R"({"count":5,"kernel":"distance","ratio":40,"riskScaling":true,"aggregation":"geometric","analogWeight":0.5,"version":"1.0"})";

// Builds a calibration with one bullish logistic fit and one band under key "3". The endpoint
// argument lets a test pass an invalid endpoint such as 0.
std::string calibrationText(const char* version, double endpoint = 1.5) {
    return std::string(R"({"version":")") + version +
           R"(","years":[2019,2020],"probability":{"bullish":{"intercept":0.1,"slope":1.2,"n":40}},"bands":{"3":{"endpoint":)" +
           std::to_string(endpoint) + R"(,"path":1.2,"n":30}}})";
}

TEST(WeightedCalibration, LoadsOnlyBesideAPolicyOfTheSameVersion) {
    test::ResourceFolders folders;
    EXPECT_FALSE(WeightedPatternPolicy::load());
    folders.writeCore("weighted-policy.json", kPolicyText);
    const auto policy = WeightedPatternPolicy::load();
    ASSERT_TRUE(policy);
    EXPECT_EQ(*policy, validPolicy());
    // The ordered dump keeps field order and writes the ratio as 40.0, since it is held as a
    // double.
    EXPECT_EQ(OrderedJson(*policy).dump(),
              R"({"count":5,"kernel":"distance","ratio":40.0,"riskScaling":true,"aggregation":"geometric","analogWeight":0.5,"version":"1.0"})");

    folders.writeCore("weighted-calibration.json", calibrationText("1.0"));
    const auto calibration = WeightedCalibration::load(policy);
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration->years, (std::vector<std::int64_t>{2019, 2020}));
    EXPECT_EQ(calibration->probability.at("bullish").slope, 1.2);
    EXPECT_EQ(calibration->bands.at("3").endpoint, 1.5);
    // Without a policy there is no calibration, even though the file exists.
    EXPECT_FALSE(WeightedCalibration::load(std::nullopt));
    // A calibration whose version differs from the policy's is refused.
    folders.writeCore("weighted-calibration.json", calibrationText("0.9"));
    EXPECT_FALSE(WeightedCalibration::load(policy));
    // An endpoint of 0 makes an otherwise matching calibration invalid.
    folders.writeCore("weighted-calibration.json", calibrationText("1.0", 0));
    EXPECT_FALSE(WeightedCalibration::load(policy));

    // The application copy takes over from the core copy, so an invalid application count of 4
    // makes load fail outright.
    folders.writeApp("weighted-policy.json", R"({"count":4,"kernel":"distance","ratio":40,"riskScaling":true,"aggregation":"geometric","analogWeight":0.5,"version":"1.0"})");
    EXPECT_FALSE(WeightedPatternPolicy::load());
    // An integer where riskScaling needs a boolean is refused as well.
    folders.writeApp("weighted-policy.json", R"({"count":5,"kernel":"distance","ratio":40,"riskScaling":1,"aggregation":"geometric","analogWeight":0.5,"version":"1.0"})");
    EXPECT_FALSE(WeightedPatternPolicy::load());
}

// The first argument must lie in [0, 1] and the second must be positive and finite. A fit with a
// negative second field, or with NaN in its first, yields nothing.
TEST(WeightedCalibration, LogisticProbability) {
    const WeightedCalibration::Logistic identity{0, 1, 0};
    EXPECT_NEAR(*identity.probability(0.5, 4), 0.5, 1e-15);
    EXPECT_NEAR(*identity.probability(1, 1), 0.75, 1e-15);
    EXPECT_FALSE(identity.probability(1.01, 4));
    EXPECT_FALSE(identity.probability(0.5, 0));
    EXPECT_FALSE(identity.probability(0.5, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE((WeightedCalibration::Logistic{0, -0.1, 0}.probability(0.5, 4)));
    EXPECT_FALSE((WeightedCalibration::Logistic{std::nan(""), 1, 0}.probability(0.5, 4)));
}

// Values are log returns. Arithmetic takes the log of the weighted mean of exp values: exp gives 1
// and 2, their mean is 1.5, so the result is log 1.5. Geometric takes the weighted mean of the
// logs, 0.5·log 2.
TEST(WeightedPatternForecast, Aggregate) {
    using WeightedPatternForecast::aggregate;
    const std::vector<double> two = {0, std::log(2.0)};
    const std::vector<double> halves = {0.5, 0.5};
    EXPECT_NEAR(*aggregate(two, halves, "arithmetic"), std::log(1.5), 1e-15);
    EXPECT_NEAR(*aggregate(two, halves, "geometric"), 0.5 * std::log(2.0), 1e-15);
    const std::vector<double> three = {0.3, 0.1, 0.2};
    // Weighted median: sorted 0.1 (weight 0.5), 0.2 (0.25), 0.3 (0.25). The cumulative weight
    // reaches one half at 0.1.
    EXPECT_EQ(*aggregate(three, std::vector<double>{0.25, 0.5, 0.25}, "median"), 0.1);
    // Here 0.1 carries 0.4, 0.2 carries 0.1 and 0.3 carries 0.5. The cumulative weight reaches 0.5
    // at 0.2.
    EXPECT_EQ(*aggregate(three, std::vector<double>{0.5, 0.4, 0.1}, "median"), 0.2);
    // Weights summing to 0.999 are refused, as are a length mismatch, negative weights, a NaN
    // value, an unknown mode and empty input.
    EXPECT_FALSE(aggregate(three, std::vector<double>{0.5, 0.4, 0.099}, "median"));
    EXPECT_FALSE(aggregate(three, std::vector<double>{0.5, 0.5}, "median"));
    EXPECT_FALSE(aggregate(three, std::vector<double>{1.1, -0.1, 0}, "geometric"));
    EXPECT_FALSE(aggregate(std::vector<double>{0.1, std::nan("")}, halves, "geometric"));
    EXPECT_FALSE(aggregate(two, halves, "mean"));
    EXPECT_FALSE(aggregate(std::vector<double>{}, std::vector<double>{}, "geometric"));
}

// Analog i has an 11-point path rising geometrically from 1 to 0.9 + 0.02·i, or to 1.1 when all
// are identical. Its distance is 0.1·i and its risk scale is 1 + 0.05·i. The agreement holds all
// analogs, while the result's own match list has only three.
PatternResult twentyAnalogs(std::size_t count = 20, bool identical = false) {
    std::vector<Match> matches;
    for (std::size_t i = 0; i < count; ++i) {
        const double end = identical ? 1.1 : 0.9 + 0.02 * static_cast<double>(i);
        std::vector<double> path;
        for (int k = 0; k <= 10; ++k) path.push_back(std::pow(end, k / 10.0));
        matches.push_back(analog(path, 0.1 * static_cast<double>(i), day("2010-01-04"), day("2010-04-04"), 1 + 0.05 * i));
    }
    PatternResult result;
    result.agreement = PatternAgreement(matches, std::nullopt, 20, true, true);
    result.matches = {matches[0], matches[1], matches[2]};
    return result;
}

// Band "3" has endpoint 1.5, path 1.2 and n 10, and serves the three-month horizon.
TEST(WeightedPatternForecast, ApplyShrinksTowardTheDriftAndAddsCalibratedBands) {
    WeightedCalibration calibration;
    calibration.version = "1.0";
    calibration.bands["3"] = {1.5, 1.2, 10};
    const auto target = test::makeAsset("T", {{day("2010-01-01"), 50}, {day("2020-01-01"), 100}});
    // The drift acts as a log return over the horizon; pure drift gives exp(d·t/10) at step t.
    const double d = PatternForecast::drift(target.bars, Horizon::threeMonths);

    const auto result = WeightedPatternForecast::apply(twentyAnalogs(), target, Horizon::threeMonths, validPolicy(), calibration);
    EXPECT_TRUE(result.requiresWeightedEstimate);
    // Five matches come back although the input list held three, so apply draws from the
    // agreement.
    ASSERT_EQ(result.matches.size(), 5u);
    EXPECT_TRUE(result.agreement.isComplete());
    ASSERT_TRUE(result.estimate);
    const auto& estimate = *result.estimate;
    EXPECT_EQ(estimate.label, "Weighted pattern estimate");
    EXPECT_EQ(estimate.peerPaths.size(), 5u);
    // Analog 1 ends at 0.92 with risk scale 1.05, so its peer path ends at 0.92 raised to 1.05.
    EXPECT_NEAR(estimate.peerPaths[1].back(), std::pow(0.92, 1.05), 1e-14);
    const auto w = validPolicy().weights(std::vector<double>{0, 0.1, 0.2, 0.3, 0.4});
    double centre = 0;
    // Rebuilds the centre by hand: the sum of each weight times the analog's final log return
    // times its risk scale.
    for (std::size_t i = 0; i < 5; ++i) centre += w[i] * std::log(result.matches[i].forwardPath.back()) * result.matches[i].riskScale;
    EXPECT_NEAR(std::log(estimate.unshrunkPath.back()), centre, 1e-14);
    // With analog weight 0.5 the final log endpoint is the midpoint of the analog centre and the
    // drift.
    EXPECT_NEAR(std::log(estimate.path.back()), 0.5 * centre + 0.5 * d, 1e-14);
    ASSERT_EQ(estimate.lowerPath.size(), 11u);
    EXPECT_EQ(estimate.lowerPath.front(), 1); // no spread at the first point
    EXPECT_LT(estimate.endpointRange->lower, estimate.path.back());
    EXPECT_GT(estimate.endpointRange->upper, estimate.path.back());
    EXPECT_LT(estimate.endpointRange->lower, estimate.lowerPath.back()); // endpoint 1.5 is wider than path 1.2

    // Identical analogs: the spread is its floor, 0.02·√(t/(n−1)).
    const auto flat = WeightedPatternForecast::apply(twentyAnalogs(20, true), target, Horizon::threeMonths, validPolicy(), calibration);
    // Each upper band sits 1.2 times the spread floor above the central path in log terms, the
    // band's path factor.
    for (int t = 0; t <= 10; ++t)
        EXPECT_NEAR(std::log(flat.estimate->upperPath[t] / flat.estimate->path[t]), 1.2 * 0.02 * std::sqrt(t / 10.0), 1e-12);

    // No band for this horizon, or a calibration of another version: no bands.
    for (const auto horizon : {Horizon::sixMonths}) {
        const auto bare = WeightedPatternForecast::apply(twentyAnalogs(), target, horizon, validPolicy(), calibration);
        EXPECT_TRUE(bare.estimate->lowerPath.empty() && bare.estimate->upperPath.empty());
        EXPECT_FALSE(bare.estimate->endpointRange);
    }
    // A calibration of another version gives no endpoint range, even though a band for this
    // horizon exists.
    calibration.version = "0.9";
    EXPECT_FALSE(WeightedPatternForecast::apply(twentyAnalogs(), target, Horizon::threeMonths, validPolicy(), calibration)
                     .estimate->endpointRange);

    // With analog weight 1 the path equals the unshrunk one. With weight 0 it is pure drift at
    // every step. No calibration is needed for either.
    auto pure = validPolicy();
    pure.analogWeight = 1;
    const auto analogOnly = WeightedPatternForecast::apply(twentyAnalogs(), target, Horizon::threeMonths, pure, std::nullopt);
    EXPECT_EQ(analogOnly.estimate->path, analogOnly.estimate->unshrunkPath);
    pure.analogWeight = 0;
    const auto driftOnly = WeightedPatternForecast::apply(twentyAnalogs(), target, Horizon::threeMonths, pure, std::nullopt);
    for (int t = 0; t <= 10; ++t) EXPECT_NEAR(driftOnly.estimate->path[t], std::exp(d * t / 10), 1e-15);
}

TEST(WeightedPatternForecast, ApplyWithoutAnEstimate) {
    // The target has no bars, yet an estimate can still come out below, so an empty history does
    // not by itself block one.
    const auto target = test::makeAsset("T", {});
    // With only 19 analogs against the count of 20 there is no estimate and the agreement is
    // incomplete. Matches are still trimmed to five, and the weighted-estimate flag stays set.
    const auto nineteen = WeightedPatternForecast::apply(twentyAnalogs(19), target, Horizon::threeMonths, validPolicy(), std::nullopt);
    EXPECT_FALSE(nineteen.estimate);
    EXPECT_FALSE(nineteen.agreement.sourceComplete());
    EXPECT_FALSE(nineteen.agreement.isComplete());
    EXPECT_TRUE(nineteen.requiresWeightedEstimate);
    EXPECT_EQ(nineteen.matches.size(), 5u);

    auto noScaling = validPolicy();
    noScaling.riskScaling = false;
    auto spoiled = twentyAnalogs();
    auto matches = spoiled.agreement.matches();
    matches[2].riskScale = 0; // checked even without risk scaling
    // The agreement is rebuilt because the tampered matches come out of it as a copy.
    spoiled.agreement = PatternAgreement(matches, std::nullopt, 20, true, true);
    EXPECT_FALSE(WeightedPatternForecast::apply(spoiled, target, Horizon::threeMonths, noScaling, std::nullopt).estimate);
    // The same inputs without the zeroed risk scale do give an estimate, so the zero alone is what
    // blocks it.
    EXPECT_TRUE(WeightedPatternForecast::apply(twentyAnalogs(), target, Horizon::threeMonths, noScaling, std::nullopt).estimate);
}

} // namespace
} // namespace quorla
