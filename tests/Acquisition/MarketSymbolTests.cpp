/*
 * Covers MarketSymbol identity, the built-in starter list and its JSON form, plus the zero state
 * of SyncSummary. A symbol's id joins its category and display symbol, so name and provider symbol
 * play no part in it. When no provider symbol is given, the display symbol fills that role.
 */
#include "Acquisition/MarketSymbol.hpp"
#include "Acquisition/SyncSummary.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quorla {
namespace {

TEST(MarketSymbol, ProviderSymbolDefaultsToTheDisplaySymbolAndIdIgnoresNameAndProvider) {
    const MarketSymbol berkshire("BRK-B", "Berkshire Hathaway", AssetClass::stocks);
    EXPECT_EQ(berkshire.yahoo, "BRK-B");
    EXPECT_EQ(berkshire.id(), "Stocks:BRK-B");

    // The same ticker in two categories gives two ids, so category is part of identity.
    EXPECT_NE(MarketSymbol("BTC", "Bitcoin", AssetClass::crypto).id(), MarketSymbol("BTC", "Bitcoin", AssetClass::stocks).id());
    EXPECT_EQ(MarketSymbol("SPX", "S&P 500", AssetClass::indexes, "^GSPC").id(),
              MarketSymbol("SPX", "Other name", AssetClass::indexes, "^SPX").id());
}

TEST(MarketSymbol, StarterListHas36DistinctInstrumentsThatRoundTripThroughJson) {
    const auto& starter = MarketSymbol::starter();
    ASSERT_EQ(starter.size(), 36u);
    std::set<std::string> ids;
    for (const auto& symbol : starter) {
        ids.insert(symbol.id());
        // Every starter entry must survive an encode and decode unchanged.
        EXPECT_EQ(Json(symbol).get<MarketSymbol>(), symbol) << symbol.id();
    }
    EXPECT_EQ(ids.size(), 36u);
    // Index 16 is pinned, so reordering the starter list breaks this check.
    EXPECT_EQ(starter[16], MarketSymbol("SPX", "S&P 500", AssetClass::indexes, "^GSPC"));
    EXPECT_EQ(starter[16].id(), "Indexes:SPX");
    EXPECT_EQ(starter.back().name, "Corn · Yahoo futures");
    // Encoding writes exactly four keys, in sorted order when dumped.
    EXPECT_EQ(Json(starter[22]).dump(), R"({"category":"Crypto","name":"Bitcoin","symbol":"BTC","yahoo":"BTC-USD"})");
}

TEST(MarketSymbol, DecodingRequiresAllFourKeysAndAKnownCategory) {
    // A missing yahoo key or an unknown category both throw; an extra key is ignored.
    EXPECT_THROW(Json::parse(R"({"symbol":"X","name":"X","category":"Stocks"})").get<MarketSymbol>(), Json::exception);
    EXPECT_THROW(Json::parse(R"({"symbol":"X","name":"X","category":"Bonds","yahoo":"X"})").get<MarketSymbol>(),
                 Json::exception);
    const auto decoded =
        Json::parse(R"({"symbol":"X","name":"Y","category":"Indexes","yahoo":"^X","extra":1})").get<MarketSymbol>();
    EXPECT_EQ(decoded, MarketSymbol("X", "Y", AssetClass::indexes, "^X"));
}

TEST(SyncSummary, StartsEmpty) {
    const SyncSummary summary;
    EXPECT_EQ(summary.downloaded, 0);
    EXPECT_EQ(summary.cached, 0);
    EXPECT_TRUE(summary.errors.empty());
}

} // namespace
} // namespace quorla
