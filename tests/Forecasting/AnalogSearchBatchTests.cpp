// The search of many targets at once against the search of one target at a time, which stays the
// reference: the same windows, distances, order, weights and estimates, on every look-back, both scopes
// and every kernel variant this processor runs.
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/AnalogSearchBatch.hpp"
#include "Forecasting/ClosestPatternBank.hpp"
#include "Forecasting/ResampledUniverse.hpp"
#include "Forecasting/ShapeKernel.hpp"
#include "Screening/ScreeningEngine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace quorla {
namespace {

using ShapeKernel::Variant;

// Every comparison below runs once per scope.
const MatchScope kScopes[] = {MatchScope::allAssets, MatchScope::sameCategory};

// Compares with exact equality, including the doubles, so the batched search must reproduce the
// single search's arithmetic bit for bit and in the same order.
void expectSameMatches(const std::vector<Match>& batched, const std::vector<Match>& single, const std::string& what) {
    ASSERT_EQ(batched.size(), single.size()) << what;
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(batched[i].assetID, single[i].assetID) << what << " #" << i;
        EXPECT_EQ(batched[i].start, single[i].start) << what << " #" << i;
        EXPECT_EQ(batched[i].end, single[i].end) << what << " #" << i;
        EXPECT_EQ(batched[i].futureEnd, single[i].futureEnd) << what << " #" << i;
        EXPECT_EQ(batched[i].distance, single[i].distance) << what << " #" << i;
        EXPECT_EQ(batched[i].riskScale, single[i].riskScale) << what << " #" << i;
        EXPECT_EQ(batched[i].forwardPath, single[i].forwardPath) << what << " #" << i;
    }
}

// Matches and agreement matches are compared separately because agreementMatches is a list of its
// own; the estimate must exist on both sides or on neither before its paths are compared.
void expectSameResult(const PatternResult& batched, const PatternResult& single, const std::string& what) {
    expectSameMatches(batched.matches, single.matches, what);
    expectSameMatches(batched.agreementMatches(), single.agreementMatches(), what + " agreement");
    EXPECT_EQ(batched.queryStart, single.queryStart) << what;
    EXPECT_EQ(batched.observedPath, single.observedPath) << what;
    EXPECT_EQ(batched.eligibleWindows, single.eligibleWindows) << what;
    EXPECT_EQ(batched.lookbackMonths, single.lookbackMonths) << what;
    EXPECT_EQ(batched.usesClosestMatches, single.usesClosestMatches) << what;
    EXPECT_EQ(batched.agreement.weights(), single.agreement.weights()) << what;
    ASSERT_EQ(batched.estimate.has_value(), single.estimate.has_value()) << what;
    if (!single.estimate) return;
    EXPECT_EQ(batched.estimate->path, single.estimate->path) << what;
    EXPECT_EQ(batched.estimate->peerPaths, single.estimate->peerPaths) << what;
    EXPECT_EQ(batched.estimate->lowerPath, single.estimate->lowerPath) << what;
    EXPECT_EQ(batched.estimate->upperPath, single.estimate->upperPath) << what;
    EXPECT_EQ(batched.projection(), single.projection()) << what;
}

// The pointers point into the given vector, which must outlive them and must not be resized while
// they are in use.
std::vector<const Asset*> pointers(const std::vector<Asset>& assets) {
    std::vector<const Asset*> result;
    for (const auto& asset : assets) result.push_back(&asset);
    return result;
}

// The real Dow Jones 30 in three categories, four of them demo histories, and IBM loaded a second time
// from another source under its provider symbol.
std::vector<Asset> mixedDowJones() {
    // Categories cycle stocks, indexes, crypto by position; demo flags land on positions 3, 10, 17
    // and 24.
    auto assets = test::dowJones30();
    const AssetClass categories[] = {AssetClass::stocks, AssetClass::indexes, AssetClass::crypto};
    for (std::size_t i = 0; i < assets.size(); ++i) {
        assets[i].category = categories[i % 3];
        assets[i].isDemo = i % 7 == 3;
    }
    for (const auto& asset : test::dowJones30())
        if (asset.symbol == "IBM") {
            // A second IBM under another symbol and source, with the provider symbol "IBM" and the
            // category of assets[0], making 31 assets.
            Asset copy = asset;
            copy.symbol = "IBM.X";
            copy.providerSymbol = "IBM";
            copy.source = "Other";
            copy.category = assets[0].category;
            assets.push_back(copy);
        }
    return assets;
}

// Forty resampled histories of 3 to 14 years in three categories, a few of them demo histories.
std::vector<Asset> syntheticUniverse() {
    // Log returns from the Dow Jones 30 closes, resampled into histories of their own.
    const auto returns = test::dowJonesLogReturns(test::fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv"));
    std::vector<Asset> assets;
    for (std::size_t i = 0; i < 40; ++i) {
        // Lengths run 3 to 14 years as i % 12 cycles; asset 11 is the first of length 14.
        auto asset = test::resampledAsset(returns, i, 3 + static_cast<int>(i % 12));
        // Positions 1 and 2 of every four are indexes and crypto; positions 0 and 3 stay stocks.
        // Demo flags fall on 4, 13, 22 and 31.
        asset.category = i % 4 == 1 ? AssetClass::indexes : i % 4 == 2 ? AssetClass::crypto : AssetClass::stocks;
        asset.isDemo = i % 9 == 4;
        assets.push_back(std::move(asset));
    }
    return assets;
}

// Every asset of the pool searched at once and one at a time, by shape and risk-aware, in both scopes
// with every kernel variant; returns how many analogs the searches of one target found.
std::size_t expectSameComparisons(const std::vector<Asset>& assets, Horizon lookback) {
    // One library serves both the single and the batched searches, so any difference comes from
    // the batch path alone.
    const CrossAssetPatterns library(assets, lookback, Horizon::threeMonths);
    const auto targets = pointers(assets);
    std::size_t matched = 0;
    for (const auto scope : kScopes)
        for (const auto variant : ShapeKernel::available()) {
            // One batch per scope and kernel variant searches every target together;
            // comparison(batch, t, 20) then reads target t's part of it.
            const AnalogSearchBatch batch(library, targets, scope, false, {}, variant, 3);
            EXPECT_FALSE(batch.cancelled());
            for (std::size_t t = 0; t < targets.size(); ++t) {
                const auto single = library.comparison(assets[t], scope, 20, false);
                const auto batched = library.comparison(batch, t, 20);
                const auto what = assets[t].id() + " " + label(lookback) + " " + std::string(rawValue(scope)) + " " +
                                  ShapeKernel::label(variant);
                // Both the shape-only and the risk-aware results of the same comparison must
                // agree.
                expectSameResult(batched.legacy, single.legacy, what + " by shape");
                expectSameResult(batched.riskAware, single.riskAware, what + " risk-aware");
                // The count lets callers check that the search found something and the comparison
                // was not vacuous.
                matched += single.legacy.agreementMatches().size();
            }
        }
    return matched;
}

TEST(AnalogSearchBatch, ComparisonsMatchTheSearchOfOneTargetOnTheDowJones) {
    const auto assets = mixedDowJones();
    // The Dow Jones pool runs through every horizon in kAllHorizons.
    for (const auto lookback : kAllHorizons) expectSameComparisons(assets, lookback);
}

TEST(AnalogSearchBatch, StrictSearchesMatchTheSearchOfOneTarget) {
    // The loosest tier, and a stricter one within the family that asks for the same market regime.
    const std::vector<StrictPatternPolicy> policies{StrictPatternPolicy(0, false, false, 0.25),
                                                    StrictPatternPolicy(1, true, true, 0.25)};
    // Both pools, across three look-backs, both scopes and every variant; each policy's result is
    // compared in turn.
    for (const auto& assets : {mixedDowJones(), syntheticUniverse()}) {
        const auto targets = pointers(assets);
        for (const auto lookback : {Horizon::threeMonths, Horizon::twelveMonths, Horizon::threeYears}) {
            const CrossAssetPatterns library(assets, lookback, Horizon::threeMonths);
            for (const auto scope : kScopes)
                for (const auto variant : ShapeKernel::available()) {
                    const AnalogSearchBatch batch(library, targets, scope, policies, {}, variant, 3);
                    std::size_t matched = 0;
                    for (std::size_t t = 0; t < targets.size(); ++t) {
                        const auto single = library.strictComparisons(assets[t], scope, policies);
                        const auto batched = library.strictComparisons(batch, t);
                        // Each policy gives one result, and the batch must give as many as the
                        // single search.
                        ASSERT_EQ(batched.size(), single.size());
                        for (std::size_t p = 0; p < single.size(); ++p) {
                            const auto what = assets[t].id() + " " + label(lookback) + " " +
                                              std::string(rawValue(scope)) + " " + ShapeKernel::label(variant) +
                                              " policy " + std::to_string(p);
                            expectSameResult(batched[p], single[p], what);
                            EXPECT_EQ(batched[p].qualityCandidates, single[p].qualityCandidates) << what;
                            EXPECT_EQ(batched[p].strictPolicy.has_value(), single[p].strictPolicy.has_value()) << what;
                            matched += single[p].matches.size();
                        }
                    }
                    // A search that matched nothing would pass the comparisons trivially, so at
                    // least one match is required per variant and scope.
                    EXPECT_GT(matched, 0u) << label(lookback);
                }
        }
    }
}

TEST(AnalogSearchBatch, FiveClosestMatchTheSearchOfOneTargetOnASyntheticUniverse) {
    const auto assets = syntheticUniverse();
    const auto targets = pointers(assets);
    for (const auto lookback : kAllHorizons) {
        // ClosestPatternBank has its own batch path, search then match(batch, t), checked here
        // against match on one asset.
        const ClosestPatternBank bank(assets, lookback, Horizon::threeMonths);
        for (const auto scope : kScopes)
            for (const auto variant : ShapeKernel::available()) {
                const auto batch = bank.search(targets, scope, {}, variant);
                std::size_t estimates = 0;
                for (std::size_t t = 0; t < targets.size(); ++t) {
                    const auto single = bank.match(assets[t], scope);
                    estimates += single.estimate.has_value();
                    expectSameResult(bank.match(batch, t), single,
                                     assets[t].id() + " " + label(lookback) + " " + std::string(rawValue(scope)) + " " +
                                         ShapeKernel::label(variant));
                }
                // At least one target must reach an estimate, or the estimate comparison would
                // never run.
                EXPECT_GT(estimates, 0u) << label(lookback);
            }
    }
}

// Long look-backs over histories that end on many different days: targets of one block then use
// different leading rows of each peer.
TEST(AnalogSearchBatch, TargetsEndingOnDifferentDaysMatchTheSearchOfOneTargetAtLongLookbacks) {
    // Thirty resampled histories of 12 to 22 years, each cut short by a different number of bars.
    const auto returns = test::dowJonesLogReturns(test::fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv"));
    std::vector<Asset> assets;
    std::set<Date> ends;
    for (std::size_t i = 0; i < 30; ++i) {
        auto asset = test::resampledAsset(returns, i, 12 + static_cast<int>(i % 11));
        // Drops i × 37 % 400 bars from the end: 0 for the first, 37 for the second, 407 % 400 = 7
        // for the twelfth, so the histories end on scattered days.
        asset.bars.resize(asset.bars.size() - i * 37 % 400);
        asset.category = i % 3 == 1 ? AssetClass::indexes : AssetClass::stocks;
        ends.insert(asset.bars.back().date);
        assets.push_back(std::move(asset));
    }
    // More than 20 distinct end dates, so targets in one block do in fact end on different days.
    ASSERT_GT(ends.size(), 20u);
    for (const auto lookback : {Horizon::fiveYears, Horizon::tenYears})
        EXPECT_GT(expectSameComparisons(assets, lookback), 0u) << label(lookback);
}

TEST(AnalogSearchBatch, ConcurrentScreenMatchesTheSequentialOne) {
    const auto assets = syntheticUniverse();
    for (const auto scope : kScopes) {
        // The concurrent screen must return the same entries in the same order as the sequential
        // one, compared by pattern result.
        const auto concurrent = ScreeningEngine::screenConcurrently(assets, Horizon::tenYears, Horizon::sixMonths, scope,
                                                                     true, false, true);
        const auto sequential = ScreeningEngine::screen(assets, Horizon::tenYears, Horizon::sixMonths, scope);
        ASSERT_EQ(concurrent.size(), sequential.size());
        for (std::size_t i = 0; i < sequential.size(); ++i)
            expectSameResult(concurrent[i].pattern(), sequential[i].pattern(), sequential[i].id());
    }
}

// Daily closes from `first` through `last` that are powers of two set by the day of the year: in years
// without 29 February, windows ending on the same day of two years have exactly the same shape.
std::vector<PriceBar> yearlyPowers(const char* first, const char* last) {
    // Walks day numbers rather than dates so each calendar day gets exactly one bar.
    std::vector<PriceBar> bars;
    for (auto day = Dates::dayNumber(test::day(first)); day <= Dates::dayNumber(test::day(last)); ++day) {
        const Date date = Dates::fromDayNumber(day);
        const auto newYear = Dates::dayNumber(test::day((Dates::string(date).substr(0, 4) + "-01-01").c_str()));
        // The exponent is (day of year × 7) % 11 % 5, from 0 to 4: 1 January gives 2^0 = 1, 2
        // January gives 7 % 5 = 2, so 4, and 3 January gives 14 % 11 = 3, so 8.
        bars.push_back(PriceBar{date, std::ldexp(1.0, static_cast<int>((day - newYear) * 7 % 11 % 5))});
    }
    return bars;
}

TEST(AnalogSearchBatch, ExactTiesKeepTheFirstWindowAndRankByAssetID) {
    // B and A hold the same closes, A once more from another source; the target's window ends on
    // 27 December, like windows of both peers in 2013 and 2014.
    auto again = test::makeAsset("A", yearlyPowers("2013-01-01", "2015-12-31"));
    // Same closes and the same id "Stocks:A" as the second asset, from another source.
    again.source = "Other";
    const std::vector<Asset> assets{test::makeAsset("B", yearlyPowers("2013-01-01", "2015-12-31")),
                                    test::makeAsset("A", yearlyPowers("2013-01-01", "2015-12-31")), again,
                                    test::makeAsset("T", yearlyPowers("2017-01-01", "2017-12-27"))};
    const CrossAssetPatterns library(assets, Horizon::threeMonths, Horizon::threeMonths);
    const auto single = library.comparison(assets[3], MatchScope::allAssets, 20, true).legacy;
    // Two peers share the best distance, and the second copy of A adds no third entry.
    ASSERT_EQ(single.agreementMatches().size(), 2u);
    const auto& first = single.agreementMatches()[0];
    const auto& second = single.agreementMatches()[1];
    // On an exact tie in distance and end date, A ranks before B by asset ID, and its name comes
    // from the asset that holds the closes.
    EXPECT_EQ(first.assetID, "Stocks:A");
    EXPECT_EQ(first.name, "A name");
    EXPECT_EQ(second.assetID, "Stocks:B");
    EXPECT_EQ(first.distance, second.distance);
    EXPECT_EQ(first.end, second.end);

    // Later windows of the peer have exactly the same distance; the first one is kept.
    const auto query = *library.targetQuery(assets[3]);
    // histories()[0] belongs to B, assets[0]; its candidates index into B's bars.
    const auto& history = library.histories()[0];
    std::vector<double> buffer;
    // dots holds one dot product per eligible window, aligned with squaredNorms and candidates by
    // position k.
    const auto dots = library.eligibleDots(history, query, buffer);
    std::vector<Date> tied;
    // Recomputes each window's distance exactly as the library does, so equality with the kept
    // distance finds the tied windows.
    for (std::size_t k = 0; k < dots.size(); ++k)
        if (std::sqrt(CrossAssetPatterns::shapeDistance(query.qq, history.squaredNorms[k], dots[k])) == first.distance)
            tied.push_back(assets[0].bars[history.candidates[k].end].date);
    ASSERT_GE(tied.size(), 2u);
    // The earliest of the tied windows is the one kept, and the one-year-later window ending 27
    // December 2014 is among the ties.
    EXPECT_EQ(first.end, tied.front());
    EXPECT_NE(std::find(tied.begin(), tied.end(), test::day("2014-12-27")), tied.end());

    for (const auto variant : ShapeKernel::available()) {
        // Every variant must keep the same first window and the same order as the single search.
        const AnalogSearchBatch batch(library, pointers(assets), MatchScope::allAssets, true, {}, variant, 2);
        expectSameResult(library.comparison(batch, 3, 20).legacy, single, ShapeKernel::label(variant));
    }
}

// Rows holding a not-a-number and an infinite shape, lanes with different ranges and an empty lane:
// every variant keeps what a window-by-window scan keeps.
TEST(AnalogSearchBatch, KernelVariantsKeepWhatAScanKeeps) {
    // 23 rows are scored against kLanes queries at once; from and to below give one half-open row
    // range per lane.
    constexpr std::size_t rows = 23, N = ShapeKernel::kPoints, L = ShapeKernel::kLanes;
    test::SplitMix random{7};
    std::vector<double> shapes(rows * N), norms(rows), queries(N * L), qq(L, 0.0);
    // Uniform values centred on zero, from a seeded generator, so the data repeat on every run.
    for (auto& value : shapes) value = random.unit() - 0.5;
    for (std::size_t p = 0; p < N; ++p) shapes[4 * N + p] = shapes[9 * N + p]; // an exact tie of rows 4 and 9
    // One NaN coordinate in row 15, and an infinite squared norm in row 11 below.
    shapes[15 * N + 3] = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < rows; ++k)
        for (std::size_t p = 0; p < N; ++p) norms[k] += shapes[k * N + p] * shapes[k * N + p];
    norms[11] = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> laneQueries(L, std::vector<double>(N));
    for (std::size_t lane = 0; lane < L; ++lane)
        for (std::size_t p = 0; p < N; ++p) {
            // Lane 2's query is row 4 itself, so rows 4 and 9 tie exactly at the smallest
            // distance.
            laneQueries[lane][p] = lane == 2 ? shapes[4 * N + p] : random.unit() - 0.5;
            // Queries are stored point by point with the lanes interleaved: value p of lane j sits
            // at p × L + j.
            queries[p * L + lane] = laneQueries[lane][p];
            qq[lane] += laneQueries[lane][p] * laneQueries[lane][p];
        }
    // Lanes cover the full range, clipped ranges, a single row (7 to 8) and an empty one (5 to 5).
    const std::int64_t from[L] = {0, 3, 0, 7, 5, 0, 12, 0}, to[L] = {23, 20, 12, 8, 5, 7, 23, 12};

    for (const auto variant : ShapeKernel::available()) {
        ShapeKernel::LaneBest best[L];
        std::vector<double> dots(rows * L);
        // Fills best with one winner per lane and dots with row × L + lane products for the scored
        // rows.
        ShapeKernel::scoreTile({shapes.data(), norms.data(), 0, rows, queries.data(), qq.data(), from, to}, best,
                               dots.data(), variant);
        for (std::size_t lane = 0; lane < L; ++lane) {
            std::vector<double> expected(rows);
            ShapeKernel::rowDots(shapes.data(), rows, laneQueries[lane].data(), expected.data());
            double distance = std::numeric_limits<double>::infinity();
            std::int64_t row = -1;
            for (auto k = from[lane]; k < to[lane]; ++k) {
                const auto position = static_cast<std::size_t>(k);
                // Dots are compared as bit patterns so that NaN products compare equal and every
                // variant must round exactly as rowDots does.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(dots[position * L + lane]), std::bit_cast<std::uint64_t>(expected[position]));
                const double value = ShapeKernel::shapeDistance(qq[lane], norms[position], expected[position]);
                // Strict less-than keeps the first of equal distances and never takes a NaN
                // distance, since NaN < x is false.
                if (value < distance) distance = value, row = k;
            }
            const auto what = ShapeKernel::label(variant) + " lane " + std::to_string(lane);
            EXPECT_EQ(best[lane].row, row) << what;
            // The distance of an empty lane is left unchecked; only its row of -1 is defined.
            if (row >= 0) {
                EXPECT_EQ(best[lane].distance, distance) << what;
            }
        }
        EXPECT_EQ(best[2].row, 4) << "the first of two equal windows";
        EXPECT_EQ(best[4].row, -1) << "an empty range";
    }
}

TEST(AnalogSearchBatch, AStopRequestEndsTheBatchWithEmptyResults) {
    const auto assets = test::dowJones30();
    const CrossAssetPatterns library(assets, Horizon::twelveMonths, Horizon::threeMonths);
    std::stop_source stop;
    // The stop is requested before the batch is built, so the batch starts out cancelled.
    stop.request_stop();
    const AnalogSearchBatch batch(library, pointers(assets), MatchScope::allAssets, true, stop.get_token());
    EXPECT_TRUE(batch.cancelled());
    const auto result = library.comparison(batch, 0, 20).legacy;
    EXPECT_TRUE(result.agreementMatches().empty());
    // A cancelled batch gives an empty result with no query start, not a partial search.
    EXPECT_FALSE(result.queryStart);

    const ClosestPatternBank bank(assets, Horizon::twelveMonths, Horizon::threeMonths);
    // The bank's batch search honours the same token and leaves every target without matches.
    const auto stopped = bank.search(pointers(assets), MatchScope::allAssets, stop.get_token());
    EXPECT_TRUE(bank.match(stopped, 0).agreementMatches().empty());
}

} // namespace
} // namespace quorla
