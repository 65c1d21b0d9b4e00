/*
 * Tests SignalForecast::evaluate, which turns an analog pattern estimate and a calibrated model
 * into a blended path, a volatility band and bullish and bearish probabilities, or declines to.
 * Each test builds a fixed five-analog PatternResult, a qualifying swinging stock and the
 * fixture's valid model, then edits one of them. Band and classifier settings pin down exact
 * numbers, and analogWeight and volatility extremes test the blend and the clamp. A table of edits
 * sorts the outcomes into keeping the analog estimate, dropping it and asking for the weighted
 * estimate, or dropping it alone.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/SignalFeatures.hpp"
#include "Forecasting/SignalForecast.hpp"
#include "SignalModelFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quorla {
namespace {

using test::dailyBars;
using test::day;
using test::makeAsset;

// A stock whose last year qualifies; its returns alternate by ±ln(1 + swing).
Asset swingingAsset(double swing, AssetClass category = AssetClass::stocks) {
    // 700 daily bars from 2018-01-01 alternate between 100 and 100(1 + swing), so the returns
    // alternate in sign at equal size and the last year qualifies.
    return makeAsset("SWING", dailyBars(day("2018-01-01"), 700, [swing](std::size_t i) { return i % 2 ? 100 * (1 + swing) : 100.0; }),
                     category);
}

// Only the path's end value varies between analogs; the dates, scores and names are fixed.
Match analog(double end) {
    return Match(day("2010-01-01"), day("2010-07-01"), day("2010-10-01"), 50, 1, {1, 1.1}, {1, end}, "Stocks:P", "P", "P",
                 AssetClass::stocks, 1, std::nullopt);
}

// A five-analog result with a complete agreement and an estimate whose unshrunk path is `unshrunk`.
PatternResult analogResult(std::vector<double> unshrunk) {
    // The agreement's five-of-five count and both true flags are what the refusal cases later
    // break.
    const std::vector<Match> matches{analog(1.1), analog(1.2), analog(0.9), analog(1.05), analog(1.3)};
    PatternResult result{matches, day("2019-06-01"), {1, 1.02}};
    result.agreement = PatternAgreement(matches, std::vector<double>(5, 0.2), 5, true, true);
    PatternEstimate estimate;
    estimate.path = {1, 1.01, 1.02};
    estimate.unshrunkPath = std::move(unshrunk);
    estimate.label = "Five closest historical scenarios";
    // Label, agreement and peer paths are preset so the calibrated estimate can be checked to
    // replace the label but keep the other two.
    estimate.agreement = 4;
    estimate.peerPaths = {{1, 1.1}, {1, 0.9}};
    result.estimate = estimate;
    return result;
}

TEST(SignalForecast, CalibratedPathBandAndProbabilities) {
    auto model = test::validSignalModel();
    model.analogWeight = 0.6;
    auto& band = model.horizons["3"].bands["Stocks"];
    // As the checks below show, the first four band values multiply sigma for the lower and upper
    // path and for the lower and upper endpoint.
    band = {-1.0, 1.5, -2.0, 2.5, 40};
    // A constant logit of ln(0.7/0.3) gives a bullish probability of 0.7, and a logit of 0 gives
    // 0.5 for bearish.
    model.horizons["3"].classifiers["bullish"] = test::constantClassifier(std::log(0.7 / 0.3));
    model.horizons["3"].classifiers["bearish"] = test::constantClassifier(0);
    const auto target = swingingAsset(0.01);
    const std::vector<double> unshrunk{1, 1.03, 0.98, 1.08};

    const auto [pattern, summary] =
        SignalForecast::evaluate(analogResult(unshrunk), target, nullptr, Horizon::threeMonths, model);
    ASSERT_TRUE(pattern.estimate);
    ASSERT_TRUE(summary);
    const auto& estimate = *pattern.estimate;
    // Feature 9 is read as vol12. The asserts keep it inside the 0.05…2 clamp, so the expected
    // band below needs no clamping of its own.
    const double vol12 = (*SignalFeatures::make(target, nullptr))[9];
    ASSERT_GT(vol12, 0.05);
    ASSERT_LT(vol12, 2);
    // Sigma scales with the square root of the horizon in years: √(3/12) = 0.5.
    const double sigma = vol12 * 0.5; // three months
    const double mu = 0.02;           // the stocks median
    for (std::size_t k = 0; k < 4; ++k) {
        // Point k mixes the drift line, 0.02 spread over k/3 of the horizon, at weight 1 − 0.6 =
        // 0.4 with the analog's log value at 0.6. For k = 3 this is 0.008 + 0.6 ln 1.08, and the
        // band widens with √(k/3).
        const double ell = 0.4 * mu * k / 3 + 0.6 * std::log(unshrunk[k]);
        EXPECT_DOUBLE_EQ(estimate.path[k], std::exp(ell)) << k;
        EXPECT_DOUBLE_EQ(estimate.lowerPath[k], std::exp(ell - 1.0 * sigma * std::sqrt(k / 3.0))) << k;
        EXPECT_DOUBLE_EQ(estimate.upperPath[k], std::exp(ell + 1.5 * sigma * std::sqrt(k / 3.0))) << k;
    }
    // A path starting at 1 starts the band at 1 too.
    EXPECT_EQ(estimate.path[0], 1);
    EXPECT_EQ(estimate.lowerPath[0], 1);
    EXPECT_EQ(estimate.upperPath[0], 1);
    ASSERT_TRUE(estimate.endpointRange);
    // The endpoint range spans the full-horizon sigma around the last path point, using the third
    // and fourth band values.
    EXPECT_DOUBLE_EQ(estimate.endpointRange->lower, estimate.path[3] * std::exp(-2.0 * sigma));
    EXPECT_DOUBLE_EQ(estimate.endpointRange->upper, estimate.path[3] * std::exp(2.5 * sigma));
    EXPECT_EQ(estimate.unshrunkPath, unshrunk);
    EXPECT_EQ(estimate.analogWeight, 0.6);
    EXPECT_EQ(estimate.label, "Calibrated forecast");
    EXPECT_EQ(estimate.agreement, 4);
    EXPECT_EQ(estimate.peerPaths, (std::vector<std::vector<double>>{{1, 1.1}, {1, 0.9}}));
    EXPECT_FALSE(pattern.requiresWeightedEstimate);

    // 0.7 and 0.5 add up to more than 1 and are scaled down to 0.5833… and 0.4166….
    EXPECT_NEAR(summary->bullishProbability, 0.7 / 1.2, 1e-12);
    EXPECT_NEAR(summary->bearishProbability, 0.5 / 1.2, 1e-12);
    EXPECT_EQ(summary->calibrationCount, 500);
    EXPECT_EQ(summary->analogWeight, 0.6);

    // 0.3 and 0.4 stand as they are; a 12-month forecast scales the volatility by 1.
    model.horizons["12"].classifiers["bullish"] = test::constantClassifier(std::log(0.3 / 0.7));
    model.horizons["12"].classifiers["bearish"] = test::constantClassifier(std::log(0.4 / 0.6));
    const auto yearly = SignalForecast::evaluate(analogResult(unshrunk), target, nullptr, Horizon::twelveMonths, model);
    EXPECT_NEAR(yearly.summary->bullishProbability, 0.3, 1e-12);
    EXPECT_NEAR(yearly.summary->bearishProbability, 0.4, 1e-12);
    // With sigma equal to vol12 over twelve months, this expects the fixture's 12-month upper
    // endpoint multiplier to be 1.4.
    EXPECT_NEAR(std::log(yearly.pattern.estimate->endpointRange->upper / yearly.pattern.estimate->path[3]), 1.4 * vol12, 1e-12);
}

TEST(SignalForecast, AnalogWeightAndVolatilityLimits) {
    auto model = test::validSignalModel();
    const std::vector<double> unshrunk{1, 1.05, 0.97, 1.12};

    model.analogWeight = 1;
    const auto pure = SignalForecast::evaluate(analogResult(unshrunk), swingingAsset(0.01), nullptr, Horizon::sixMonths, model);
    // With analogWeight 1 the drift gets no weight, and the path is the unshrunk analog path
    // exactly.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(pure.pattern.estimate->path[k], unshrunk[k]);

    // Weight 0: the class median's drift line, the same for two different stocks.
    model.analogWeight = 0;
    const auto a = SignalForecast::evaluate(analogResult(unshrunk), swingingAsset(0.01), nullptr, Horizon::sixMonths, model);
    const auto b = SignalForecast::evaluate(analogResult({1, 2, 3, 4}), swingingAsset(0.2), nullptr, Horizon::sixMonths, model);
    for (std::size_t k = 0; k < 4; ++k) {
        // The fixture's stocks median is 0.02 at six months too, so neither the analog path nor
        // the asset's swing changes the line.
        EXPECT_DOUBLE_EQ(a.pattern.estimate->path[k], std::exp(0.02 * k / 3));
        EXPECT_EQ(a.pattern.estimate->path[k], b.pattern.estimate->path[k]);
    }
    // Crypto takes its own median.
    const auto crypto = SignalForecast::evaluate(analogResult(unshrunk), swingingAsset(0.01, AssetClass::crypto), nullptr,
                                                 Horizon::sixMonths, model);
    // The crypto median of 0.05 fixes the six-month endpoint whatever the analog says.
    EXPECT_DOUBLE_EQ(crypto.pattern.estimate->path[3], std::exp(0.05));

    // "vol12" is held within 0.05…2: a calm asset uses 0.05, a wild one 2.
    const struct {
        Asset target;
        double vol;
    } cases[] = {
        {makeAsset("CALM", dailyBars(day("2018-01-01"), 700, [](std::size_t) { return 50.0; })), 0.05},
        {swingingAsset(0.5), 2.0},
    };
    for (const auto& c : cases) {
        const auto result = SignalForecast::evaluate(analogResult(unshrunk), c.target, nullptr, Horizon::twelveMonths, model);
        const auto& estimate = *result.pattern.estimate;
        EXPECT_NEAR(std::log(estimate.endpointRange->upper / estimate.path[3]), 1.4 * c.vol, 1e-12) << c.target.symbol;
    }
}

TEST(SignalForecast, Refusals) {
    // unchanged keeps the analog estimate as it was, refused drops it and asks for the weighted
    // estimate, and noPath drops it without asking.
    enum Kind { unchanged, refused, noPath };
    const struct {
        const char* what;
        std::function<void(PatternResult&, Asset&, std::optional<SignalModel>&, Horizon&)> change;
        Kind kind;
    } cases[] = {
        {"no model", [](auto&, auto&, auto& m, auto&) { m.reset(); }, unchanged},
        {"names reordered", [](auto&, auto&, auto& m, auto&) { std::swap(m->featureNames[0], m->featureNames[1]); }, unchanged},
        {"36 months without a configuration", [](auto&, auto&, auto&, auto& h) { h = Horizon::threeYears; }, unchanged},
        {"36 months without a bearish classifier",
         [](auto&, auto&, auto& m, auto& h) {
             // The 12-month configuration is copied to 36 months without its bearish classifier,
             // and the analog result still stands.
             m->horizons["36"] = m->horizons["12"];
             m->horizons["36"].classifiers.erase("bearish");
             h = Horizon::threeYears;
         },
         unchanged},
        {"36 months without a band for stocks",
         [](auto&, auto&, auto& m, auto& h) {
             // The same copy, missing only the Stocks band, refuses the estimate instead.
             m->horizons["36"] = m->horizons["12"];
             m->horizons["36"].bands.erase("Stocks");
             h = Horizon::threeYears;
         },
         refused},
        {"no estimate", [](auto& p, auto&, auto&, auto&) { p.estimate.reset(); }, refused},
        {"19 of 20 analogs",
         [](auto& p, auto&, auto&, auto&) {
             // Nineteen matches against a required twenty, with no weights, make the agreement
             // incomplete.
             p.agreement = PatternAgreement(std::vector<Match>(19, analog(1.1)), std::nullopt, 20, true, true);
         },
         refused},
        {"source incomplete",
         [](auto& p, auto&, auto&, auto&) {
             // The same five matches and weights with the fourth argument false mark the source as
             // incomplete.
             p.agreement = PatternAgreement(p.matches, std::vector<double>(5, 0.2), 5, false, true);
         },
         refused},
        {"target without features", [](auto&, auto& t, auto&, auto&) { t.bars.resize(300); t.bars.erase(t.bars.begin() + 100, t.bars.end() - 1); }, refused},
        {"one-point unshrunk path", [](auto& p, auto&, auto&, auto&) { p.estimate->unshrunkPath = {1}; }, refused},
        {"unshrunk point 0", [](auto& p, auto&, auto&, auto&) { p.estimate->unshrunkPath = {1, 0, 1.1}; }, noPath},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh three-point unshrunk path, swinging stock, valid model and
        // six-month horizon, so only its one edit explains the outcome. No case may produce a
        // summary.
        auto pattern = analogResult({1, 1.04, 1.1});
        auto target = swingingAsset(0.01);
        std::optional<SignalModel> model = test::validSignalModel();
        auto horizon = Horizon::sixMonths;
        c.change(pattern, target, model, horizon);
        const auto result = SignalForecast::evaluate(pattern, target, nullptr, horizon, model);
        EXPECT_FALSE(result.summary) << c.what;
        switch (c.kind) {
        case unchanged:
            ASSERT_TRUE(result.pattern.estimate) << c.what;
            EXPECT_EQ(result.pattern.estimate->label, "Five closest historical scenarios") << c.what;
            EXPECT_FALSE(result.pattern.requiresWeightedEstimate) << c.what;
            break;
        case refused:
            EXPECT_FALSE(result.pattern.estimate) << c.what;
            EXPECT_TRUE(result.pattern.requiresWeightedEstimate) << c.what;
            break;
        case noPath:
            EXPECT_FALSE(result.pattern.estimate) << c.what;
            EXPECT_FALSE(result.pattern.requiresWeightedEstimate) << c.what;
            break;
        }
    }
}

TEST(SignalForecast, MarketThatDoesNotQualifyCountsAsMissing) {
    const auto target = swingingAsset(0.01);
    // Fifty bars fall far short of a qualifying year, so this index yields no features and counts
    // as missing even though it is passed in.
    const auto market = makeAsset("SPX", dailyBars(day("2019-09-01"), 50, [](std::size_t) { return 10.0; }), AssetClass::indexes);
    auto model = test::validSignalModel();
    // Only "market_missing" carries weight, so the probability shows whether the market counted.
    auto& bullish = model.horizons["6"].classifiers["bullish"];
    bullish.coefficients[29] = 1;
    bullish.calibration = {0, 1};
    // A bearish logit of −5 keeps the two probabilities' sum below 1, so the bullish one is not
    // scaled down.
    model.horizons["6"].classifiers["bearish"] = test::constantClassifier(-5);
    const auto result = SignalForecast::evaluate(analogResult({1, 1.1}), target, &market, Horizon::sixMonths, model);
    ASSERT_TRUE(result.summary);
    // market_missing = 1 times coefficient 1 gives logit 1, hence the logistic value 1/(1 + e⁻¹).
    EXPECT_DOUBLE_EQ(result.summary->bullishProbability, 1 / (1 + std::exp(-1.0)));
}

} // namespace
} // namespace quorla
