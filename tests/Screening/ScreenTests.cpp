/*
 * Tests the concurrent screen against the sequential one, using Dow Jones stock closes from the
 * fixtures. Assets are dealt to worker lists by position, each list is screened, and inPoolOrder
 * merges them back into pool order unless a stop was requested. The tests also cover which assets
 * the concurrent screen leaves out, how the market asset is picked, how long histories are cut for
 * measurement, and webMetrics, which measures a single asset without a pattern search.
 */
#include "MarketFixture.hpp"

#include "Screening/ScreeningEngine.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace quorla {
namespace {

// Parsed once into a static map keyed by symbol; at throws for a symbol not in the file.
const std::map<std::string, std::vector<PriceBar>>& dowStocks() {
    static const auto series =
        test::readMarketSeries(test::fixturePath("market/DowJones30-stocks_1990-2001_close_long.csv"));
    return series;
}

// An empty bar list means the named Dow stock's own closes are used; other bars can be passed to
// reuse a real series under a new symbol or class.
Asset asset(const std::string& symbol, AssetClass category = AssetClass::stocks, std::vector<PriceBar> bars = {}) {
    if (bars.empty()) bars = dowStocks().at(symbol);
    return Asset(symbol, symbol, category, "USD", std::move(bars), "Test", "adjusted", false);
}

std::vector<Asset> tenStocks() {
    std::vector<Asset> assets;
    for (const char* symbol : {"AA", "AXP", "T", "BA", "CAT", "C", "KO", "DD", "EK", "XOM"}) assets.push_back(asset(symbol));
    return assets;
}

std::vector<std::string> ids(const std::vector<ScreenResult>& results) {
    std::vector<std::string> list;
    for (const auto& result : results) list.push_back(result.id());
    return list;
}

// GE with the source and adjustment strings that the concurrent screen leaves out, as the test
// below shows.
Asset repairCandidate() {
    auto stock = asset("GE");
    stock.source = "Marketstack";
    stock.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    return stock;
}

TEST(ConcurrentScreen, OneResultPerScreenableAssetInInputOrder) {
    auto input = tenStocks();
    input.insert(input.begin() + 3, asset("USDT", AssetClass::crypto, dowStocks().at("IBM")));
    input.insert(input.begin() + 6, repairCandidate());
    // The crypto USDT and the repair candidate are inserted at positions 3 and 6, and the output
    // must match a sequential screen of the ten stocks alone, so both are dropped and the order is
    // kept.
    const auto results = ScreeningEngine::screenConcurrently(input, Horizon::twelveMonths, Horizon::threeMonths,
                                                             MatchScope::allAssets, true, false, true);
    EXPECT_EQ(ids(results), ids(ScreeningEngine::screen(tenStocks(), Horizon::twelveMonths, Horizon::threeMonths,
                                                         MatchScope::allAssets)));
    ASSERT_EQ(results.size(), 10u);
    EXPECT_EQ(results.front().id(), "Stocks:AA");
    EXPECT_EQ(results.back().id(), "Stocks:XOM");
    for (const auto& result : results) {
        SCOPED_TRACE(result.id());
        // With the first flag true each result uses the closest-match method, which carries no
        // signal.
        EXPECT_TRUE(result.pattern().usesClosestMatches);
        EXPECT_FALSE(result.signal()) << "the five-closest method never carries a signal";
        EXPECT_TRUE(result.volatility());
        // One strength value for each of the five periods.
        EXPECT_EQ(result.strength().size(), 5u);
    }

    // Empty input, or input made only of excluded assets, gives an empty result.
    EXPECT_TRUE(ScreeningEngine::screenConcurrently({}, Horizon::twelveMonths, Horizon::threeMonths,
                                                    MatchScope::allAssets, true, false, true).empty());
    EXPECT_TRUE(ScreeningEngine::screenConcurrently({repairCandidate(), asset("USDT", AssetClass::crypto, dowStocks().at("IBM"))},
                                                    Horizon::twelveMonths, Horizon::threeMonths, MatchScope::allAssets,
                                                    true, false, true).empty());
}

TEST(ConcurrentScreen, MatchesTheSequentialScreen) {
    const auto input = tenStocks();
    // With the first flag false and the same-category scope, each projection, match list,
    // volatility percentile and strength map must equal the sequential screen's.
    const auto concurrent = ScreeningEngine::screenConcurrently(input, Horizon::twelveMonths, Horizon::threeMonths,
                                                                MatchScope::sameCategory, false, false, true);
    const auto sequential = ScreeningEngine::screen(input, Horizon::twelveMonths, Horizon::threeMonths,
                                                    MatchScope::sameCategory);
    ASSERT_EQ(concurrent.size(), sequential.size());
    for (std::size_t i = 0; i < concurrent.size(); ++i) {
        SCOPED_TRACE(concurrent[i].id());
        EXPECT_EQ(concurrent[i].pattern().projection(), sequential[i].pattern().projection());
        ASSERT_EQ(concurrent[i].pattern().matches.size(), sequential[i].pattern().matches.size());
        for (std::size_t m = 0; m < concurrent[i].pattern().matches.size(); ++m)
            EXPECT_EQ(concurrent[i].pattern().matches[m].id(), sequential[i].pattern().matches[m].id());
        EXPECT_EQ(concurrent[i].volatility()->percentile, sequential[i].volatility()->percentile);
        EXPECT_EQ(concurrent[i].strength(), sequential[i].strength());
    }
}

TEST(ConcurrentScreen, CancelledRunsReturnNothing) {
    // A stop already requested makes the call return nothing.
    std::stop_source before;
    before.request_stop();
    EXPECT_TRUE(ScreeningEngine::screenConcurrently(tenStocks(), Horizon::twelveMonths, Horizon::threeMonths,
                                                    MatchScope::allAssets, true, false, true, before.get_token())
                    .empty());

    // Cancelled during a run of the whole Dow pool, whatever had been screened by then.
    std::vector<Asset> dow;
    for (const auto& [symbol, bars] : dowStocks()) dow.push_back(asset(symbol));
    std::stop_source during;
    // The jthread joins when it goes out of scope at the end of the test, so the lambda never
    // outlives during.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        during.request_stop();
    });
    EXPECT_TRUE(ScreeningEngine::screenConcurrently(dow, Horizon::fiveYears, Horizon::threeMonths,
                                                    MatchScope::allAssets, true, false, false, during.get_token())
                    .empty());

    // Every worker has finished with its whole list; the cancellation still discards them.
    const auto finished = ScreeningEngine::screen(tenStocks(), Horizon::twelveMonths, Horizon::threeMonths,
                                                  MatchScope::allAssets);
    std::vector<std::vector<std::pair<std::size_t, ScreenResult>>> lists(4);
    // Ten finished results dealt into four lists by i % 4, as dealt would deal them.
    for (std::size_t i = 0; i < finished.size(); ++i) lists[i % 4].emplace_back(i, finished[i]);
    EXPECT_EQ(ScreeningEngine::detail::inPoolOrder(lists, finished.size(), {}).size(), 10u);
    // The lists are complete, yet a stop token that has been signalled still makes the merge
    // return an empty result.
    EXPECT_TRUE(ScreeningEngine::detail::inPoolOrder(lists, finished.size(), before.get_token()).empty());
}

TEST(ConcurrentScreen, AssetsAreDealtByPosition) {
    using Positions = std::vector<std::vector<std::size_t>>;
    // Positions are dealt round-robin into at most four lists; with fewer assets each gets its own
    // list, and zero assets give no lists.
    EXPECT_EQ(ScreeningEngine::detail::dealt(10), (Positions{{0, 4, 8}, {1, 5, 9}, {2, 6}, {3, 7}}));
    EXPECT_EQ(ScreeningEngine::detail::dealt(3), (Positions{{0}, {1}, {2}}));
    EXPECT_TRUE(ScreeningEngine::detail::dealt(0).empty());

    // Worker lists come back in any order; the output follows the pool.
    const auto finished = ScreeningEngine::screen(tenStocks(), Horizon::twelveMonths, Horizon::threeMonths,
                                                  MatchScope::allAssets);
    std::vector<std::vector<std::pair<std::size_t, ScreenResult>>> lists;
    const auto positions = ScreeningEngine::detail::dealt(10);
    // The lists are supplied in reverse, so only the stored positions can restore pool order.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        lists.emplace_back();
        for (const auto position : *it) lists.back().emplace_back(position, finished[position]);
    }
    EXPECT_EQ(ids(ScreeningEngine::detail::inPoolOrder(lists, 10, {})), ids(finished));
}

TEST(ConcurrentScreen, MarketAsset) {
    auto gspc = asset("GSPC", AssetClass::indexes, dowStocks().at("KO"));
    gspc.providerSymbol = "^GSPC";
    struct Case {
        const char* name;
        std::vector<Asset> pool;
        const char* expected;
    };
    // Only an index-class asset can be the market; a stock called SPX does not count. An index
    // whose provider symbol is ^GSPC is found, and when two qualify the earlier one in the pool
    // wins.
    const Case cases[] = {
        {"a stock called SPX is no market", {asset("SPX", AssetClass::stocks, dowStocks().at("KO"))}, nullptr},
        {"index by provider symbol", {asset("AA"), gspc}, "Indexes:GSPC"},
        {"the first one wins", {asset("SPX", AssetClass::indexes, dowStocks().at("KO")), gspc}, "Indexes:SPX"},
        {"none", {asset("AA")}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<const Asset>> pool;
        for (const auto& member : c.pool) pool.push_back(std::make_shared<const Asset>(member));
        const auto* market = ScreeningEngine::detail::marketAsset(pool);
        EXPECT_EQ(market ? market->id() : "", c.expected ? c.expected : "") << c.name;
    }
}

TEST(ConcurrentScreen, MeasuresTheLastHundredYearsAndKeepsEveryBar) {
    // 150 years of weekday bars, from a real series repeated back in time.
    const auto& real = dowStocks().at("KO");
    std::vector<PriceBar> bars;
    const Date last = real.back().date;
    std::size_t step = 0;
    // Starts 1800 months, that is 150 years, before the last real date; the double modulo keeps
    // the weekday in 0..6 even when dayNumber is negative, and values 5 and 6 are skipped.
    for (Date day = Dates::month(last, -1800); day <= last; day = day.addingSeconds(86400)) {
        const auto weekday = (Dates::dayNumber(day) % 7 + 10) % 7;
        if (weekday >= 5) continue;
        // Real closes are reused cyclically to fill the extra years.
        bars.push_back(PriceBar{day, real[step++ % real.size()].close});
    }
    const auto old = asset("OLD", AssetClass::stocks, bars);
    const auto working = ScreeningEngine::workingCopy(old);
    // The working copy keeps exactly the bars dated within the last 1200 months, 100 years, up to
    // the last bar.
    const Date cutoff = Dates::month(last, -1200);
    ASSERT_LT(working.bars.size(), bars.size());
    EXPECT_GE(working.bars.front().date, cutoff);
    EXPECT_EQ(working.bars.back().date, last);
    EXPECT_EQ(working.bars.size(), static_cast<std::size_t>(std::count_if(
                                       bars.begin(), bars.end(), [&](const PriceBar& bar) { return bar.date >= cutoff; })));

    const auto results = ScreeningEngine::screenConcurrently({old, asset("AA")}, Horizon::twelveMonths,
                                                             Horizon::threeMonths, MatchScope::allAssets, true, false, true);
    ASSERT_EQ(results.size(), 2u);
    // The screened result keeps every original bar, but its volatility history is the one measured
    // on the shortened working copy, which differs from one measured on all bars.
    EXPECT_EQ(results[0].asset().bars.size(), bars.size());
    EXPECT_EQ(results[0].volatility()->history, ScreeningEngine::volatility(working.bars, false, 20)->history);
    EXPECT_NE(results[0].volatility()->history.size(), ScreeningEngine::volatility(bars, false, 20)->history.size());
}

TEST(ConcurrentScreen, CrossAssetLibraryWhenNotFiveClosest) {
    for (const bool useStrict : {false, true}) {
        // Without closest matches, with either value of the other two flags, each result still has
        // matches from the cross-asset search and no signal.
        const auto results = ScreeningEngine::screenConcurrently(tenStocks(), Horizon::twelveMonths, Horizon::threeMonths,
                                                                 MatchScope::allAssets, false, useStrict, useStrict);
        ASSERT_EQ(results.size(), 10u);
        for (const auto& result : results) {
            EXPECT_FALSE(result.pattern().usesClosestMatches);
            EXPECT_FALSE(result.signal());
            EXPECT_FALSE(result.pattern().matches.empty());
        }
    }
}

TEST(WebMetrics, WholeHistoryWithoutAPattern) {
    const auto stock = asset("KO");
    const auto result = ScreeningEngine::webMetrics(stock);
    EXPECT_FALSE(result.pattern().queryStart);
    EXPECT_TRUE(result.pattern().matches.empty());
    // webMetrics places no query window but measures volatility over the whole history with window
    // 20, and strength for all five periods.
    EXPECT_EQ(result.volatility()->history, ScreeningEngine::volatility(stock.bars, false, 20)->history);
    EXPECT_EQ(result.strength().size(), 5u);
    EXPECT_FALSE(result.signal());

    auto shortStock = stock;
    // Eighty bars are too few for a volatility reading, and a single bar gives no strength for any
    // period.
    shortStock.bars.resize(80);
    EXPECT_FALSE(ScreeningEngine::webMetrics(shortStock).volatility());
    shortStock.bars.resize(1);
    EXPECT_TRUE(ScreeningEngine::webMetrics(shortStock).strength().empty());
}

} // namespace
} // namespace quorla
