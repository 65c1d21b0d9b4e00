/*
 * Tests the own-history pattern search of ScreeningEngine::pattern, which takes one series, a
 * query horizon and a forward horizon. Synthetic one-bar-a-day series probe the length limits and
 * a bad close. The fixture's real S&P 500 closes check how the earlier windows that match are
 * ordered, kept apart and described, and how a stop request and gaps inside the query window
 * change the result.
 */
#include "MarketFixture.hpp"

#include "Screening/ScreeningEngine.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace quorla {
namespace {

// Seconds in a day, because Date::addingSeconds and secondsSince work in seconds.
constexpr double kDay = 86400;

// Builds bars exactly one day apart from first, so the dates stay contiguous, with closes cycling
// through 100..116 so that none is zero and the path is not flat; for example bar 18 closes at 100
// + 18 % 17 = 101.
std::vector<PriceBar> everyDay(Date first, std::size_t count) {
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < count; ++i) bars.push_back(PriceBar{first.addingSeconds(kDay * i), 100.0 + i % 17});
    return bars;
}

// Kept in a function-local static so the CSV is parsed only once for all tests; readMarketCloses
// throws std::out_of_range from map::at if the file has no close column.
const std::vector<PriceBar>& sp500() {
    static const auto bars = test::readMarketCloses(test::fixturePath("market/SP500-index_2000-2020_ohlcv.csv"));
    return bars;
}

TEST(OwnHistoryPattern, TooShortHistories) {
    const Date last = Dates::parse("2024-06-30").value();
    const Date queryStart = Dates::month(last, -3);
    // Sixty daily bars ending on last are too few to place a three-month query window, so
    // queryStart stays empty.
    const auto sixty = everyDay(last.addingSeconds(-59 * kDay), 60);
    EXPECT_FALSE(ScreeningEngine::pattern(sixty, Horizon::threeMonths, Horizon::threeMonths).queryStart);

    // The query window starts at bar 60: a path, but no search.
    const auto bars = everyDay(queryStart.addingSeconds(-60 * kDay), 153);
    // Bar 60 falls on queryStart and bar 152 on last; this assertion guards that arithmetic before
    // the window sizes below are relied on.
    ASSERT_EQ(bars.back().date, last);
    const auto result = ScreeningEngine::pattern(bars, Horizon::threeMonths, Horizon::threeMonths);
    EXPECT_EQ(result.queryStart, queryStart);
    // The query window of 93 bars is reduced to a 49-point path, the same length the six-month
    // test expects of each match's historical path.
    EXPECT_EQ(result.observedPath.size(), 49u);
    // Only 60 bars precede the window, too few to hold an earlier query window plus its forward
    // window, so no matches are searched.
    EXPECT_TRUE(result.matches.empty());

    // A close of zero on the last bar is enough to drop the whole result, queryStart included.
    auto bad = bars;
    bad.back().close = 0;
    EXPECT_FALSE(ScreeningEngine::pattern(bad, Horizon::threeMonths, Horizon::threeMonths).queryStart);
}

TEST(OwnHistoryPattern, ClosestEarlierWindowsOfARealSeries) {
    const auto& bars = sp500();
    const auto result = ScreeningEngine::pattern(bars, Horizon::sixMonths, Horizon::threeMonths);
    ASSERT_TRUE(result.queryStart);
    // The search keeps exactly three earlier windows for this series and these horizons.
    ASSERT_EQ(result.matches.size(), 3u);
    for (std::size_t i = 0; i < result.matches.size(); ++i) {
        const auto& match = result.matches[i];
        SCOPED_TRACE(i);
        // Each match's forward window must end before the query starts, so no future of the query
        // leaks into a match.
        EXPECT_LT(match.futureEnd, *result.queryStart);
        // Own-history matches come from the same series, so they carry no asset identity, no
        // category and a risk scale of 1.
        EXPECT_TRUE(match.assetID.empty() && match.symbol.empty() && match.name.empty());
        EXPECT_FALSE(match.category);
        EXPECT_EQ(match.riskScale, 1);
        // Similarity is derived from distance: a distance of 1 gives 100 / 2 = 50, and a distance
        // of 0 gives 100.
        EXPECT_DOUBLE_EQ(match.similarity, 100 / (match.distance + 1));
        EXPECT_EQ(match.historicalPath.size(), 49u);
        // The forward path is scaled so that it starts at 1.
        EXPECT_EQ(match.forwardPath.front(), 1);
        if (i > 0) {
            // Matches come in ascending order of distance, with the closest first.
            EXPECT_LE(result.matches[i - 1].distance, match.distance);
        }
        // Every pair of matches is checked both ways, so their [start, futureEnd] bar ranges are
        // disjoint.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_TRUE(match.futureEnd < result.matches[j].start || result.matches[j].futureEnd < match.start)
                << "bar ranges never overlap";
    }
    // A series searched against itself yields no agreement count and no estimate.
    EXPECT_EQ(result.agreement.count(), 0);
    EXPECT_FALSE(result.estimate);

    // A stop requested before the call still lets the query window be placed, but it skips the
    // search, so the matches are empty.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = ScreeningEngine::pattern(bars, Horizon::sixMonths, Horizon::threeMonths, stop.get_token());
    EXPECT_TRUE(cancelled.queryStart);
    EXPECT_TRUE(cancelled.matches.empty());
}

TEST(OwnHistoryPattern, GapsInsideTheQueryWindow) {
    struct Case {
        double extraDays;
        bool matches;
    };
    // An extra 9 days makes one step 10 days long and matches are still found; an extra 10 days
    // makes it 11 days and the search yields none.
    for (const auto& c : {Case{9, true}, Case{10, false}}) {
        auto bars = sp500();
        // A one-day step among the last 30 bars grows to 1 + extra days.
        std::size_t k = bars.size() - 30;
        while (bars[k].date.secondsSince(bars[k - 1].date) != kDay) ++k;
        // Shifting every bar from k onward keeps all later steps at their old length and lengthens
        // only the step into bar k.
        for (std::size_t i = k; i < bars.size(); ++i) bars[i].date = bars[i].date.addingSeconds(c.extraDays * kDay);
        const auto result = ScreeningEngine::pattern(bars, Horizon::threeMonths, Horizon::threeMonths);
        EXPECT_TRUE(result.queryStart) << c.extraDays;
        // queryStart is still found in both cases; only whether any match is found depends on the
        // gap.
        EXPECT_EQ(!result.matches.empty(), c.matches) << c.extraDays;
    }
}

} // namespace
} // namespace quorla
