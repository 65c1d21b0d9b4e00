/*
 * Checks the small value records of the analog search: how a Match writes its id and scales its
 * forward and historical paths, how a PatternResult chooses between a plain mean of its matches
 * and a weighted estimate, how it counts outcomes that do not overlap, and how the agreement enums
 * map to their display text. Matches come from test::analog, which gives each one the same asset
 * and, unless told otherwise, the same window and outcome dates.
 */
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/PatternRanking.hpp"
#include "Forecasting/PatternResult.hpp"
#include "Forecasting/SignalSummary.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

using test::analog;
using test::day;

TEST(Match, IdWritesWholeSecondsWithOneDecimal) {
    auto match = analog({1, 1.2});
    match.start = day("2020-01-02");
    match.end = Date::fromUnixSeconds(1600000000.25);
    // The id joins the asset id with start and end in Unix seconds; a whole-second time is written
    // with one decimal (".0") and a fractional one keeps its digits.
    EXPECT_EQ(match.id(), "Stocks:X:1577923200.0:1600000000.25");
}

TEST(Match, ProjectionsAndRebasedHistory) {
    auto match = analog({1, 0.9, 1.25});
    // projectedReturn is the last forward value over the first, minus one: 1.25 / 1 - 1 = 0.25.
    EXPECT_DOUBLE_EQ(match.projectedReturn(), 0.25);
    // projection multiplies the forward path by the price given: 10 × {1, 0.9, 1.25}.
    EXPECT_EQ(match.projection(10), (std::vector<double>{10, 9, 12.5}));
    match.historicalPath = {1, 2, 4};
    // history rescales the historical path so that its last point equals the price given: 8 / 4 =
    // 2, so {1, 2, 4} becomes {2, 4, 8}.
    EXPECT_EQ(match.history(8), (std::vector<double>{2, 4, 8}));

    match.forwardPath = {};
    EXPECT_EQ(match.projectedReturn(), 0);
    EXPECT_TRUE(match.projection(10).empty());
    // A last historical value of zero, a negative one or NaN cannot serve as a divisor, so history
    // returns an empty path instead.
    for (const double last : {0.0, -1.0, std::nan("")}) {
        match.historicalPath = {1, last};
        EXPECT_TRUE(match.history(8).empty()) << last;
    }
}

TEST(PatternResult, ProjectionFollowsTheEstimateAndTheFlag) {
    PatternResult result;
    result.matches = {analog({1, 1.3}), analog({1, 1.0}), analog({1, 0.8})};
    // Plain mean of the three endpoints is (1.3 + 1.0 + 0.8) / 3 = 3.1 / 3, so the projected
    // return is 0.1 / 3.
    EXPECT_NEAR(*result.rawProjection(), 0.1 / 3, 1e-15);
    EXPECT_EQ(result.projection(), result.rawProjection());
    ASSERT_EQ(result.rawMeanPath().size(), 2u);
    EXPECT_NEAR(result.meanPath()[1], 3.1 / 3, 1e-15);

    // Once the flag asks for a weighted estimate, projection and meanPath give nothing until an
    // estimate is set, while rawProjection still reads the matches.
    result.requiresWeightedEstimate = true;
    EXPECT_FALSE(result.projection());
    EXPECT_TRUE(result.meanPath().empty());
    EXPECT_TRUE(result.rawProjection());

    result.estimate = PatternEstimate{.path = {}, .unshrunkPath = {1, 1.5}};
    EXPECT_FALSE(result.projection()); // an empty path offers none, whatever the matches
    // rawProjection now reads the estimate's unshrunkPath (1.5 - 1) rather than the matches, even
    // though path is empty.
    EXPECT_DOUBLE_EQ(*result.rawProjection(), 0.5);
    result.estimate->path = {1, 1.2};
    // 1.2 - 1 in doubles is 0.19999999999999996, so the result is compared bit for bit, not
    // approximately.
    EXPECT_DOUBLE_EQ(*result.projection(), 0.19999999999999996);
    EXPECT_EQ(result.meanPath(), result.estimate->path);

    // Two or four matches give no raw projection or mean path, where the three above did.
    for (const std::size_t count : {2u, 4u}) {
        PatternResult other;
        other.matches.assign(count, analog({1, 1.1}));
        EXPECT_FALSE(other.rawProjection()) << count;
        EXPECT_TRUE(other.rawMeanPath().empty()) << count;
    }
    result.estimate.reset();
    // One forward path of a different length makes the plain mean path empty instead of truncating
    // the others.
    result.matches[2].forwardPath = {1};
    EXPECT_TRUE(result.rawMeanPath().empty());
}

TEST(PatternResult, IndependentEpisodesCountNonOverlappingOutcomes) {
    // Builds a match from the end of its window and the end of its outcome; only those dates
    // matter to independentEpisodes.
    const auto at = [](const char* end, const char* futureEnd) { return analog({1, 1.1}, 1, day(end), day(futureEnd)); };
    const struct {
        std::vector<Match> matches;
        std::int64_t expected;
    } cases[] = {
        {{}, 0},
        {{at("2010-01-01", "2010-04-01")}, 1},
        {{at("2010-01-01", "2010-01-01"), at("2010-01-01", "2010-04-01")}, 1},
        // The second starts inside the first's outcome and moves the cursor on; the third starts inside it.
        {{at("2010-03-01", "2010-06-01"), at("2010-01-01", "2010-04-01"), at("2010-05-01", "2010-07-01")}, 1},
        {{at("2010-01-01", "2010-04-01"), at("2010-04-02", "2010-07-01")}, 2},
    };
    for (const auto& c : cases) {
        PatternResult result;
        result.matches = c.matches;
        EXPECT_EQ(result.independentEpisodes(), c.expected);
    }
}

TEST(AnalogEnumerations, RawValuesAndDirections) {
    EXPECT_EQ(fromRawValue<AgreementDirection>("Bullish"), AgreementDirection::bullish);
    // Raw values are case-sensitive.
    EXPECT_EQ(fromRawValue<AgreementDirection>("bullish"), std::nullopt);
    EXPECT_EQ(rawValue(AgreementDirection::bearish), "Bearish");
    EXPECT_EQ(rawValue(PatternRanking::bullishAgreement), "Highest bullish confidence");
    EXPECT_EQ(fromRawValue<PatternRanking>("Highest bearish confidence"), PatternRanking::bearishAgreement);
    EXPECT_EQ(fromRawValue<PatternRanking>("Expected Return"), std::nullopt);
    // Expected return ranks without a direction, while the two confidence rankings carry one each.
    EXPECT_EQ(direction(PatternRanking::expectedReturn), std::nullopt);
    EXPECT_EQ(direction(PatternRanking::bearishAgreement), AgreementDirection::bearish);

    // The first two fields are the bullish and bearish probabilities that probability() returns.
    const SignalSummary signal{0.7, 0.2, 12, 0.5};
    EXPECT_EQ(signal.probability(AgreementDirection::bullish), 0.7);
    EXPECT_EQ(signal.probability(AgreementDirection::bearish), 0.2);
}

} // namespace
} // namespace quorla
