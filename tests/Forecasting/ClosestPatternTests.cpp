/*
 * Checks the five-closest-scenarios forecast: how match distances become weights, which look-back
 * an asset's history allows, how apply turns a comparison into five weighted scenarios with a
 * central path, and how ClosestPatternBank picks a library by that look-back. cleanHistory builds
 * gap-free daily waves, thinRecentHistory thins the last three months, comparisonOf wraps analogs
 * as a strict comparison, and forward gives each analog a geometric path to a chosen endpoint.
 * Results are checked against hand-computed weights and log-space averages.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/ClosestPatternBank.hpp"
#include "Forecasting/ClosestPatternForecast.hpp"
#include "Forecasting/PatternForecast.hpp"
#include "Forecasting/SeriesHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorla {
namespace {

using test::analog;
using test::day;

// Daily closes ending on `last`, `years` long, with a bar every calendar day.
Asset cleanHistory(const char* symbol, Date last, std::size_t days, double seed = 1) {
    // The first bar lies days − 1 days before last, so the history ends exactly on last with one
    // bar per calendar day.
    return test::makeAsset(symbol, test::dailyBars(last.addingSeconds(-(days - 1.0) * 86400), days,
                                                   [&](std::size_t i) { return test::wave(i, seed); }));
}

// Daily bars up to the three-month start, then `after` bars three days apart ending on `last`.
Asset thinRecentHistory(Date last, int after) {
    // Daily bars end at the three-month start; the sparse bars are then added after it.
    const Date start = Dates::month(last, -3);
    auto asset = cleanHistory("S", start, 200);
    // k runs down so dates rise: the first added bar is 3 × (after − 1) days before last, the
    // final one on last, with closes 100 + k.
    for (int k = after - 1; k >= 0; --k) asset.bars.push_back({last.addingSeconds(-3.0 * k * 86400), 100.0 + k});
    return asset;
}

TEST(ClosestPatternForecast, Weights) {
    const double inf = std::numeric_limits<double>::infinity();
    // Weights fall geometrically from 1 at the closest distance to 1/40 at the farthest; with
    // distances 0 to 4, each unit step multiplies by r = 40^−0.25.
    const double r = std::pow(40.0, -0.25);
    const double sum = 1 + r + r * r + r * r * r + 1.0 / 40;
    const struct {
        std::vector<double> distances;
        std::vector<double> expected;
    } cases[] = {
        {{0, 1, 2, 3, 4}, {1 / sum, r / sum, r * r / sum, r * r * r / sum, 1 / 40.0 / sum}},
        {{3, 3, 3, 3, 3}, {0.2, 0.2, 0.2, 0.2, 0.2}},
        {{0.7}, {1}},
        {{-0.0, 2}, {40.0 / 41, 1.0 / 41}},
        {{2, 1}, {}},
        {{-1, 0}, {}},
        {{0, 1, 2, 3, 4, 5}, {}},
        {{}, {}},
        {{0, inf}, {}},
        {{0, std::nan("")}, {}},
    };
    for (const auto& c : cases) {
        const auto weights = ClosestPatternForecast::weights(c.distances);
        ASSERT_EQ(weights.size(), c.expected.size()) << testing::PrintToString(c.distances);
        for (std::size_t i = 0; i < weights.size(); ++i) EXPECT_NEAR(weights[i], c.expected[i], 1e-15);
    }
    EXPECT_EQ(ClosestPatternForecast::policy().kernel, "distance");
    // The policy records its kernel name and version, and isValid must hold for that pair.
    EXPECT_EQ(ClosestPatternForecast::policy().version, "1.11.0");
    EXPECT_TRUE(ClosestPatternForecast::policy().isValid());
}

TEST(ClosestPatternForecast, AvailableLookbackFallsBackToWhatTheHistoryAllows) {
    const Date last = day("2020-06-15");
    // Seven years of history cannot fill ten, so the look-back falls back to five years.
    EXPECT_EQ(ClosestPatternForecast::availableLookback(cleanHistory("A", last, 7 * 365), Horizon::tenYears),
              Horizon::fiveYears);
    EXPECT_EQ(ClosestPatternForecast::availableLookback(cleanHistory("A", last, 7 * 365), Horizon::twelveMonths),
              Horizon::twelveMonths);
    // An asset without bars has no look-back.
    EXPECT_EQ(ClosestPatternForecast::availableLookback(test::makeAsset("E", {}), Horizon::tenYears), std::nullopt);
    auto repair = cleanHistory("R", last, 800);
    // With this source and adjustment text, 800 days of daily bars still give no look-back, even
    // for three months.
    repair.source = "Marketstack";
    repair.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    EXPECT_EQ(ClosestPatternForecast::availableLookback(repair, Horizon::threeMonths), std::nullopt);

    // A start bar 6 days before the three-month start qualifies; 7 days does not.
    const Date start = Dates::month(last, -3);
    for (const int daysBefore : {6, 7}) {
        auto asset = cleanHistory("A", last, 90);
        asset.bars.insert(asset.bars.begin(), PriceBar{start.addingSeconds(-daysBefore * 86400.0), 100});
        // Removes the bars between the inserted first bar and the three-month start, so that first
        // bar is the last one on or before the start.
        std::erase_if(asset.bars, [&](const PriceBar& bar) { return bar.date > asset.bars[0].date && bar.date <= start; });
        EXPECT_EQ(ClosestPatternForecast::availableLookback(asset, Horizon::threeMonths),
                  daysBefore == 6 ? std::optional(Horizon::threeMonths) : std::nullopt);
    }

    // 29 bars after the start are too few.
    EXPECT_EQ(ClosestPatternForecast::availableLookback(thinRecentHistory(last, 30), Horizon::threeMonths),
              Horizon::threeMonths);
    EXPECT_EQ(ClosestPatternForecast::availableLookback(thinRecentHistory(last, 29), Horizon::threeMonths), std::nullopt);

    // An 11-day interval nine months back rules out a year but not six months.
    auto gapped = cleanHistory("A", last, 600);
    const auto from = Dates::month(last, -9);
    // Removes the bars in the 11 days after the point nine months back, leaving one interval of 11
    // days.
    std::erase_if(gapped.bars, [&](const PriceBar& bar) { return bar.date > from && bar.date < from.addingSeconds(11 * 86400); });
    EXPECT_EQ(ClosestPatternForecast::availableLookback(gapped, Horizon::twelveMonths), Horizon::sixMonths);

    auto zero = cleanHistory("A", last, 600);
    // A zero close ten bars from the end gives no look-back at all, not a shorter one.
    zero.bars[590].close = 0;
    EXPECT_EQ(ClosestPatternForecast::availableLookback(zero, Horizon::twelveMonths), std::nullopt);
}

// Agreement is built from every analog with a required count of 20, but matches keeps only the
// first three and a strict policy is set, so the test can see what apply replaces.
PatternResult comparisonOf(std::vector<Match> matches) {
    PatternResult result;
    result.agreement = PatternAgreement(matches, std::nullopt, 20, true, true);
    result.matches = std::vector(matches.begin(), matches.begin() + std::min<std::ptrdiff_t>(3, std::ssize(matches)));
    result.strictPolicy = StrictPatternPolicy(0, false, false, 0.25);
    return result;
}

std::vector<double> forward(double end) {
    std::vector<double> path;
    // 49 points from 1 to end on a geometric curve: point k is end^(k / 48), so point 24 is √end.
    for (int k = 0; k < 49; ++k) path.push_back(std::pow(end, k / 48.0));
    return path;
}

TEST(ClosestPatternForecast, ApplyBuildsScenariosAndTheCentralPath) {
    const std::vector<Match> analogs = {analog(forward(1.10), 0.1, day("2005-01-03"), day("2005-04-03"), 1.5),
                                        analog(forward(0.95), 0.2, day("2006-01-03"), day("2006-04-03"), 0.5),
                                        analog(forward(1.02), 0.3, day("2007-01-03"), day("2007-04-03"), 2),
                                        analog(forward(1.30), 0.4, day("2008-01-03"), day("2008-04-03"), 1),
                                        analog(forward(0.80), 0.5, day("2009-01-03"), day("2009-04-03"), 1),
                                        analog(forward(3.00), 0.6)};
    // Less than a year of history: no drift, so the central log path is half the weighted one.
    const auto young = cleanHistory("T", day("2020-01-01"), 300);
    const auto result = ClosestPatternForecast::apply(comparisonOf(analogs), young, Horizon::threeMonths);

    EXPECT_TRUE(result.usesClosestMatches);
    EXPECT_TRUE(result.requiresWeightedEstimate);
    // apply clears the strict policy and replaces the three matches and the 20-count agreement
    // with five closest ones.
    EXPECT_FALSE(result.strictPolicy);
    ASSERT_EQ(result.matches.size(), 5u);
    EXPECT_TRUE(result.agreement.isComplete());
    EXPECT_EQ(result.agreement.requiredCount(), 5);
    EXPECT_FALSE(result.agreement.calibratedRate(AgreementDirection::bullish, WeightedCalibration{}));
    ASSERT_TRUE(result.estimate);
    const auto& estimate = *result.estimate;
    EXPECT_EQ(estimate.label, "Five closest historical scenarios");
    EXPECT_EQ(estimate.analogWeight, 0.5);
    EXPECT_EQ(estimate.agreement, 3);
    ASSERT_EQ(estimate.peerPaths.size(), 5u);
    EXPECT_EQ(estimate.path.front(), 1);
    for (const auto& peer : estimate.peerPaths) EXPECT_EQ(peer.front(), 1);
    // With no drift, the central log path is half the weighted log path, so each point is the
    // square root of the unshrunk one.
    for (std::size_t k = 0; k < 49; ++k) EXPECT_NEAR(estimate.path[k], std::sqrt(estimate.unshrunkPath[k]), 1e-14);

    const auto w = ClosestPatternForecast::weights(std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5});
    double weighted = 0;
    // Reference endpoint: the weighted sum of risk-scaled log endpoints over the five kept
    // analogs.
    for (std::size_t j = 0; j < 5; ++j) weighted += w[j] * analogs[j].riskScale * std::log(analogs[j].forwardPath.back());
    EXPECT_NEAR(estimate.unshrunkPath.back(), std::exp(weighted), 1e-14);
    // The band runs from 0.80 to 1.30; the risk-scaled endpoints of the other three, 1.10^1.5 ≈
    // 1.154, 0.95^0.5 ≈ 0.975 and 1.02^2 ≈ 1.040, all lie inside it, scaled or not.
    EXPECT_NEAR(estimate.upperPath.back(), 1.30, 1e-14);
    EXPECT_NEAR(estimate.lowerPath.back(), 0.80, 1e-14);
    EXPECT_NEAR(estimate.upperPath[24], std::sqrt(1.30), 1e-14);
    EXPECT_EQ(estimate.endpointRange->lower, estimate.lowerPath.back());
    EXPECT_EQ(estimate.endpointRange->upper, estimate.upperPath.back());

    // With a drift, the straight half line is added in log space.
    const auto old = cleanHistory("T", day("2020-01-01"), 3000);
    const auto drifting = ClosestPatternForecast::apply(comparisonOf(analogs), old, Horizon::threeMonths);
    const double drift = PatternForecast::drift(old.bars, Horizon::threeMonths);
    ASSERT_NE(drift, 0);
    // The central log endpoint is the average of the drift and the weighted analog log return.
    EXPECT_NEAR(std::log(drifting.estimate->path.back()), 0.5 * drift + 0.5 * weighted, 1e-14);
}

TEST(ClosestPatternForecast, ApplyWithoutAnEstimate) {
    const auto target = cleanHistory("T", day("2020-01-01"), 300);
    std::vector<Match> analogs;
    // Distances fall from 0.5 to 0.1, which the weights reject, so the analogs are kept but no
    // estimate is made.
    for (int i = 0; i < 5; ++i) analogs.push_back(analog(forward(1.1), 0.1 * (5 - i)));
    const auto unordered = ClosestPatternForecast::apply(comparisonOf(analogs), target, Horizon::threeMonths);
    EXPECT_EQ(unordered.matches.size(), 5u);
    EXPECT_EQ(unordered.agreement.count(), 5);
    EXPECT_TRUE(unordered.agreement.weights().empty());
    EXPECT_FALSE(unordered.agreement.rate(AgreementDirection::bullish));
    EXPECT_FALSE(unordered.estimate);
    EXPECT_FALSE(unordered.projection());

    const auto three = ClosestPatternForecast::apply(
        comparisonOf({analog(forward(1.1), 0.1), analog(forward(1.2), 0.2), analog(forward(0.9), 0.3)}), target,
        Horizon::threeMonths);
    // Three analogs still give an estimate, but the agreement stays incomplete against the
    // required five.
    EXPECT_TRUE(three.estimate);
    EXPECT_EQ(three.agreement.weights().size(), 3u);
    EXPECT_FALSE(three.agreement.isComplete());

    const auto failing = [&](std::function<void(Match&)> spoil) {
        auto spoiled = analogs;
        // Reversing puts the distances in ascending order, so the unspoiled case does produce an
        // estimate.
        std::reverse(spoiled.begin(), spoiled.end());
        spoil(spoiled[3]);
        return ClosestPatternForecast::apply(comparisonOf(spoiled), target, Horizon::threeMonths).estimate.has_value();
    };
    EXPECT_TRUE(failing([](Match&) {}));
    // A shorter forward path, a zero or NaN risk scale, or a scale that overflows, on any one
    // analog, removes the estimate entirely.
    EXPECT_FALSE(failing([](Match& m) { m.forwardPath.pop_back(); }));
    EXPECT_FALSE(failing([](Match& m) { m.riskScale = 0; }));
    EXPECT_FALSE(failing([](Match& m) { m.riskScale = std::nan(""); }));
    EXPECT_FALSE(failing([](Match& m) { m.riskScale = 1e300; })); // the scenario overflows
    // An empty comparison gives no estimate.
    EXPECT_FALSE(ClosestPatternForecast::apply(comparisonOf({}), target, Horizon::threeMonths).estimate);
}

TEST(ClosestPatternBank, MatchesFromTheLibraryOfTheAvailableLookback) {
    const Date last = day("2020-06-15");
    std::vector<Asset> pool;
    // Six peers of 21 years with different waves, so the ten-year library has windows to match.
    for (int i = 0; i < 6; ++i) pool.push_back(cleanHistory(("P" + std::to_string(i)).c_str(), last, 21 * 365, 1 + i));
    const auto young = cleanHistory("YOUNG", last, 7 * 365, 9);
    pool.push_back(young);
    const ClosestPatternBank bank(pool, Horizon::tenYears, Horizon::threeMonths);
    // A bank built for ten years also holds a five-year library, which the seven-year asset needs.
    ASSERT_EQ(bank.banks().size(), 2u);
    EXPECT_TRUE(bank.banks().contains(Horizon::tenYears));
    EXPECT_TRUE(bank.banks().contains(Horizon::fiveYears));

    // The young asset is matched against the five-year library, as its lookbackMonths of 60 shows.
    const auto result = bank.match(young, MatchScope::allAssets);
    EXPECT_EQ(result.lookbackMonths, 60);
    EXPECT_TRUE(result.usesClosestMatches);
    ASSERT_EQ(result.matches.size(), 5u);
    ASSERT_TRUE(result.estimate);
    EXPECT_EQ(result.agreement.requiredCount(), 5);
    EXPECT_TRUE(result.agreement.isComplete());
    const auto direct = bank.banks().at(Horizon::fiveYears).comparison(young, MatchScope::allAssets, 5, true).legacy;
    // Its five matches are the first five agreement matches of a direct five-year comparison, in
    // the same order.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(result.matches[i].id(), direct.agreementMatches()[i].id());

    const auto full = bank.match(pool[0], MatchScope::allAssets);
    EXPECT_EQ(full.lookbackMonths, 120);
    EXPECT_EQ(full.matches.size(), 5u);
    EXPECT_TRUE(full.estimate);
}

TEST(ClosestPatternBank, WithoutALibraryTheResultKeepsTheObservedPath) {
    const Date last = day("2020-06-15");
    std::stop_source stop;
    stop.request_stop();
    // A stop requested before construction leaves the bank without any library.
    const ClosestPatternBank cancelled({cleanHistory("A", last, 800), cleanHistory("B", last, 800, 2)},
                                       Horizon::twelveMonths, Horizon::threeMonths, stop.get_token());
    EXPECT_TRUE(cancelled.banks().empty());

    auto target = cleanHistory("T", last, 400);
    // A NaN close at bar 350 starts the observed path after it, at bar 351.
    target.bars[350].close = std::nan("");
    const auto result = cancelled.match(target, MatchScope::allAssets);
    EXPECT_EQ(result.queryStart, target.bars[351].date);
    // The observed path runs from bar 351 to the last bar, 399, sampled at 49 points.
    EXPECT_EQ(result.observedPath, ScreeningEngine::path(target.bars, 351, 399, 49));
    EXPECT_TRUE(result.usesClosestMatches);
    EXPECT_TRUE(result.requiresWeightedEstimate);
    EXPECT_EQ(result.agreement.requiredCount(), 5);
    // Without a library there is no look-back, but the result still keeps the observed path and
    // the five-match settings.
    EXPECT_FALSE(result.lookbackMonths);

    // A zero last close leaves no query start and no observed path.
    target.bars.back().close = 0;
    const auto zero = cancelled.match(target, MatchScope::allAssets);
    EXPECT_FALSE(zero.queryStart);
    EXPECT_TRUE(zero.observedPath.empty());
    EXPECT_TRUE(zero.usesClosestMatches);

    // 29 bars after the three-month start: no look-back, only the observed path.
    const ClosestPatternBank bank({cleanHistory("A", last, 800)}, Horizon::threeMonths, Horizon::threeMonths);
    const auto sparse = thinRecentHistory(last, 29);
    // Too few recent bars for any look-back: no matches, but the five-closest settings remain.
    const auto fallback = bank.match(sparse, MatchScope::allAssets);
    EXPECT_TRUE(fallback.usesClosestMatches);
    EXPECT_EQ(fallback.agreement.requiredCount(), 5);
    EXPECT_TRUE(fallback.matches.empty());

    // The same sparse bars as a crypto asset with this symbol lose the five-closest settings: the
    // required count is 20 and there is no query start.
    const auto stablecoin = bank.match(test::makeAsset("USDT", sparse.bars, AssetClass::crypto), MatchScope::allAssets);
    EXPECT_FALSE(stablecoin.usesClosestMatches);
    EXPECT_FALSE(stablecoin.queryStart);
    EXPECT_EQ(stablecoin.agreement.requiredCount(), 20);
    EXPECT_TRUE(stablecoin.requiresWeightedEstimate);
}

} // namespace
} // namespace quorla
