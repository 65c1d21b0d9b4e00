// Preparation of the analog library: which assets and windows it keeps.
#include "Forecasting/AnalogFixtures.hpp"
#include "Forecasting/CrossAssetPatterns.hpp"
#include "Forecasting/SeriesHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace quorla {
namespace {

using test::day;
using Window = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

// Builds an asset of `count` daily bars starting 2010-01-01, with closes from test::wave(i, seed)
// and the given category.
Asset calendarAsset(const std::string& symbol, std::size_t count, double seed = 1,
                    AssetClass category = AssetClass::stocks) {
    return test::makeAsset(symbol, test::dailyBars(day("2010-01-01"), count, [&](std::size_t i) { return test::wave(i, seed); }),
                           category);
}

// Reduces a history to the set of (start, end, future) bar indices of its candidates, so libraries
// can be compared by which windows they keep, regardless of order or shape data.
std::set<Window> windows(const CrossAssetPatterns::History& history) {
    std::set<Window> result;
    for (const auto& candidate : history.candidates) result.emplace(candidate.start, candidate.end, candidate.future);
    return result;
}

// Records a failure unless the library holds exactly one history, then returns the first one.
const CrossAssetPatterns::History& only(const CrossAssetPatterns& library) {
    EXPECT_EQ(library.histories().size(), 1u);
    return library.histories().front();
}

// Sixty bars is too few and the asset is dropped; with 61 bars it is kept as a history even when
// no window qualifies.
TEST(CrossAssetLibrary, KeepsAssetsOfMoreThanSixtyBars) {
    const auto short60 = CrossAssetPatterns({calendarAsset("A", 60)}, Horizon::threeMonths, Horizon::threeMonths);
    EXPECT_TRUE(short60.histories().empty());
    const auto library = CrossAssetPatterns({calendarAsset("A", 61)}, Horizon::threeMonths, Horizon::threeMonths);
    EXPECT_TRUE(only(library).candidates.empty()); // kept, though no window has three months behind it
    EXPECT_EQ(library.forecast(), Horizon::threeMonths);

    // 200 trading days span about nine months: no window has six months behind and six ahead.
    std::vector<PriceBar> weekdays;
    // Walks calendar days from 2010-01-04 and skips any day whose day number mod 7 is 2 or 3, so
    // each seven days add five bars and 200 bars cover about 280 calendar days.
    for (std::size_t i = 0; weekdays.size() < 200; ++i) {
        const Date date = day("2010-01-04").addingSeconds(static_cast<double>(i) * 86400);
        if (Dates::dayNumber(date) % 7 != 2 && Dates::dayNumber(date) % 7 != 3) weekdays.push_back({date, 100.0 + i});
    }
    // A six-month lookback plus a six-month outcome needs about a year, more than those 280 days,
    // so the asset is kept with no candidates.
    const auto nine = CrossAssetPatterns({test::makeAsset("W", weekdays)}, Horizon::sixMonths, Horizon::sixMonths);
    EXPECT_TRUE(only(nine).candidates.empty());
}

TEST(CrossAssetLibrary, WindowsHoldTheirInvariantsAndCompleteOutcomes) {
    const auto asset = calendarAsset("A", 700);
    const auto library = CrossAssetPatterns({asset}, Horizon::threeMonths, Horizon::sixMonths);
    const auto& history = only(library);
    // Requires enough windows for the per-window checks below to mean something.
    ASSERT_GT(history.candidates.size(), 50u);
    // The matrix is row-major: candidate k owns entries k*49 through k*49+48.
    ASSERT_EQ(history.matrix.size(), history.candidates.size() * 49);
    ASSERT_EQ(history.squaredNorms.size(), history.candidates.size());
    const Date last = asset.bars.back().date;
    std::int64_t previousFuture = 0;
    for (std::size_t k = 0; k < history.candidates.size(); ++k) {
        const auto& c = history.candidates[k];
        // Window ends lie on the grid 30, 35, 40, … of bar indices.
        EXPECT_EQ((c.end - 30) % 5, 0);
        EXPECT_GE(c.end - c.start, 30);
        EXPECT_LT(c.end, c.future);
        // future indices never decrease from one candidate to the next.
        EXPECT_GE(c.future, previousFuture);
        // The second horizon (six months here) is the outcome span: the date six months after the
        // end bar must not pass the last bar.
        EXPECT_LE(Dates::month(asset.bars[c.end].date, 6), last); // the outcome is known
        previousFuture = c.future;
        // Recomputes the expected row on its own with ScreeningEngine; the comparison is exact, so
        // the library must store these same values.
        const auto shape = ScreeningEngine::standardized(ScreeningEngine::path(asset.bars, c.start, c.end, 49));
        double norm = 0;
        for (std::size_t j = 0; j < 49; ++j) {
            EXPECT_EQ(history.matrix[k * 49 + j], shape[j]);
            norm += shape[j] * shape[j];
        }
        // squaredNorms caches each row's sum of squares, so it must match the recomputed total.
        EXPECT_DOUBLE_EQ(history.squaredNorms[k], norm);
        EXPECT_NEAR(norm, 49, 1e-9); // z-scores of 49 points
    }
    // The newest end whose outcome is complete is the last candidate.
    const auto& newest = history.candidates.back();
    // The next grid end, end+5, would need an outcome date past the last bar, so no complete
    // window was left out at the tail.
    EXPECT_GT(Dates::month(asset.bars[newest.end + 5].date, 6), last);
}

TEST(CrossAssetLibrary, BadClosesAndLongIntervalsRemoveOnlyTheWindowsSpanningThem) {
    const auto clean = calendarAsset("A", 700);
    const auto cleanWindows = windows(only(CrossAssetPatterns({clean}, Horizon::threeMonths, Horizon::threeMonths)));

    // A zero close at bar 300 should drop exactly the windows whose start…future range covers bar
    // 300, including windows that start or resolve on it.
    auto zero = clean;
    zero.bars[300].close = 0;
    std::set<Window> expected;
    for (const auto& w : cleanWindows)
        if (std::get<0>(w) > 300 || std::get<2>(w) < 300) expected.insert(w);
    EXPECT_EQ(windows(only(CrossAssetPatterns({zero}, Horizon::threeMonths, Horizon::threeMonths))), expected);
    // Guards against the comparison passing because the zero close removed nothing.
    EXPECT_LT(expected.size(), cleanWindows.size());

    // A 12-day interval between bars 299 and 300.
    auto gapped = clean;
    // Each bar from 300 on moves 11 days later, so the one-day step between bars 299 and 300
    // becomes 12 days.
    for (std::size_t i = 300; i < gapped.bars.size(); ++i) gapped.bars[i].date = gapped.bars[i].date.addingSeconds(11 * 86400);
    const auto kept = windows(only(CrossAssetPatterns({gapped}, Horizon::threeMonths, Horizon::threeMonths)));
    bool before = false, after = false;
    for (const auto& [s, e, f] : kept) {
        // Every kept window lies wholly before the gap or wholly after it.
        EXPECT_TRUE(f < 300 || s >= 300) << s << "…" << f;
        before = before || f < 300;
        after = after || s >= 300;
    }
    // Windows survive on both sides, so only the ones spanning the gap were removed.
    EXPECT_TRUE(before && after);
}

TEST(CrossAssetLibrary, StartBarMustLieWithinAWeekOfTheStartDate) {
    // Days 100…108 are missing, so bar 99 is followed ten days later by the bar of day 109.
    auto asset = calendarAsset("A", 600);
    for (std::size_t i = 100; i < asset.bars.size(); ++i) asset.bars[i].date = asset.bars[i].date.addingSeconds(9 * 86400);
    const auto kept = windows(only(CrossAssetPatterns({asset}, Horizon::threeMonths, Horizon::threeMonths)));
    int present = 0, absent = 0;
    // For each grid end, daysAfter is how far the start date (three months before the end bar's
    // date) falls after bar 99. Only start dates inside the 10-day gap are examined.
    for (std::int64_t e = 30; e < 600; e += 5) {
        const double daysAfter = Dates::month(asset.bars[e].date, -3).secondsSince(asset.bars[99].date) / 86400;
        if (daysAfter <= 0 || daysAfter >= 10) continue;
        const bool isKept = std::any_of(kept.begin(), kept.end(), [&](const Window& w) { return std::get<1>(w) == e; });
        // Bar 99 is the nearest bar before such a start date, so the window is kept only when that
        // bar lies under seven days before it.
        EXPECT_EQ(isKept, daysAfter < 7) << "start date " << daysAfter << " days after the bar";
        (isKept ? present : absent)++;
    }
    // Both outcomes must occur, so the seven-day rule is exercised on each side.
    EXPECT_GT(present, 0);
    EXPECT_GT(absent, 0);
}

TEST(CrossAssetLibrary, MarketStatesComeFromTheSp500Index) {
    const auto spx = calendarAsset("SPX", 900, 2, AssetClass::indexes);
    const auto stock = calendarAsset("A", 900);
    const auto withoutIndex = CrossAssetPatterns({stock}, Horizon::threeMonths, Horizon::threeMonths);
    // Without an index asset, every candidate's market flag is false.
    for (const auto& c : only(withoutIndex).candidates) EXPECT_FALSE(c.market);

    // gspc has the index's bars under another symbol, and only its provider symbol "^GSPC"
    // identifies it. stockSpx has the "SPX" symbol but sits in the stocks category.
    auto gspc = spx;
    gspc.symbol = "S&P";
    gspc.providerSymbol = "^GSPC";
    auto stockSpx = spx; // the right symbol in the wrong category
    stockSpx.category = AssetClass::stocks;
    // Each recognized form of the index, "SPX" in indexes or provider symbol "^GSPC", must become
    // the market context.
    for (const auto& index : {spx, gspc}) {
        const auto library = CrossAssetPatterns({stockSpx, stock, index}, Horizon::threeMonths, Horizon::threeMonths);
        // The index is also an ordinary asset here, so all three assets get histories.
        ASSERT_EQ(library.histories().size(), 3u);
        EXPECT_EQ(library.marketContext().bars, index.bars);
        // The test takes the second history as the stock's.
        const auto& history = library.histories()[1];
        for (const auto& c : history.candidates)
            EXPECT_EQ(c.market, library.marketContext().at(stock.bars[c.end].date));
        // At least the newest candidate must see a true state, so the loop above does not compare
        // only false values.
        EXPECT_TRUE(history.candidates.back().market);
    }
    const auto wrongCategory = CrossAssetPatterns({stockSpx, stock}, Horizon::threeMonths, Horizon::threeMonths);
    // The category decides: an "SPX" symbol under stocks gives no market context.
    EXPECT_TRUE(wrongCategory.marketContext().bars.empty());
}

TEST(CrossAssetLibrary, LeavesOutRepairsStablecoinsAndStopsWhenCancelled) {
    auto repair = calendarAsset("R", 300);
    // An asset with this source and adjustment text is expected to be left out of the library.
    repair.source = "Marketstack";
    repair.adjustment = "Marketstack adjusted close; latest continuous US-listed history";
    // This crypto symbol is a stablecoin and must be left out as well.
    const auto stablecoin = calendarAsset("USDT-USD", 300, 1, AssetClass::crypto);
    const auto kept = calendarAsset("K", 300, 2, AssetClass::crypto);
    const auto library = CrossAssetPatterns({repair, stablecoin, kept}, Horizon::threeMonths, Horizon::threeMonths);
    ASSERT_EQ(library.histories().size(), 1u);
    EXPECT_EQ(library.histories()[0].asset->symbol, "K");

    // A stop requested before construction yields no histories, even for an asset that is
    // otherwise kept.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(CrossAssetPatterns({kept}, Horizon::threeMonths, Horizon::threeMonths, stop.get_token()).histories().empty());
}

// The key is the category name, a colon, then the provider symbol if set, else the symbol,
// upper-cased.
TEST(CrossAssetLibrary, CanonicalKeyUpperCasesTheProviderSymbolElseTheSymbol) {
    auto asset = test::makeAsset("brk.b", {});
    EXPECT_EQ(CrossAssetPatterns::canonical(asset), "Stocks:BRK.B");
    asset.providerSymbol = "straße";
    // "ß" becomes "SS", so the upper-casing follows Unicode case mapping rather than
    // single-character conversion.
    EXPECT_EQ(CrossAssetPatterns::canonical(asset), "Stocks:STRASSE");
    asset.category = AssetClass::crypto;
    asset.providerSymbol = "ethereum";
    EXPECT_EQ(CrossAssetPatterns::canonical(asset), "Crypto:ETHEREUM");
}

} // namespace
} // namespace quorla
