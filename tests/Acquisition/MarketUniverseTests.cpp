/*
 * Tests how MarketUniverse loads a catalog file, merges an expansion list and saved assets into
 * it, and finds the shipped catalog. The MarketUniverseFiles fixture points resource lookup at app
 * and core folders inside a temporary directory, and its load helper writes a catalog around the
 * given symbols and then loads it. Loading drops stablecoins and entries whose id or provider
 * symbol is already taken, adds a note to the crypto definition and appends a fixed source line.
 * An empty result raises DataError, while JSON decoding errors pass through as Json::exception.
 */
#include "Acquisition/MarketUniverse.hpp"
#include "Store/DataError.hpp"
#include "Support/ResourceLocator.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quorla {
namespace {

// Every loaded universe ends its sources with this line, whatever the catalog itself lists.
const std::string kFixedSource = "Curated liquid expansion reviewed 2026-09-24";

// Fills every other top-level key so that a test varies only the symbols.
Json catalog(Json symbols) {
    return {{"asOf", "2025-01-31"},
            {"stockDefinition", "Large US stocks."},
            {"cryptoDefinition", "Large coins."},
            {"commodityDefinition", "Front-month futures."},
            {"sources", {"Hand-made list"}},
            {"symbols", std::move(symbols)}};
}

Json entry(const char* symbol, const char* category, const char* yahoo) {
    return {{"symbol", symbol}, {"name", std::string(symbol) + " name"}, {"category", category}, {"yahoo", yahoo}};
}

// Joins id and provider symbol, so one comparison checks both which entries survive and which
// provider symbol each one kept.
std::vector<std::string> ids(const std::vector<MarketSymbol>& symbols) {
    std::vector<std::string> result;
    for (const auto& symbol : symbols) result.push_back(symbol.id() + "|" + symbol.yahoo);
    return result;
}

class MarketUniverseFiles : public ::testing::Test {
protected:
    test::TempDir directory;
    // Sends bundled-resource lookup to the app and core folders under the temporary directory
    // while the fixture lives.
    ResourceLocator::ScopedOverride resources{directory / "app", directory / "core"};
    std::filesystem::path main = directory / "lists" / "market-universe.json";

    void write(const std::filesystem::path& file, const std::string& text) { test::writeFile(file, text); }
    // A list, not a Json: clang takes one Json in braces for a copy of it rather than an array.
    MarketUniverse load(const std::vector<Json>& symbols) {
        write(main, catalog(Json(symbols)).dump());
        return MarketUniverse::load(main);
    }
};

// Each entry, kept or dropped, marks its id and its provider symbol as taken. AAPL.MX goes for its
// repeated id, and GOOG goes because its provider symbol matches GOOGL's lower-case goog, so
// provider symbols compare without regard to case. Indexes:SPX is a new id beside Stocks:SPX, USDT
// is dropped as a stablecoin, and three stocks remain.
TEST_F(MarketUniverseFiles, DropsDuplicatesKeepingTheFirstAndRecordingBothKeys) {
    const auto universe = load({entry("AAPL", "Stocks", "AAPL"), entry("AAPL", "Stocks", "AAPL.MX"),
                                entry("GOOGL", "Stocks", "goog"), entry("GOOG", "Stocks", "GOOG"),
                                entry("GOOG", "Stocks", "GOOG2"), entry("SPX", "Stocks", "SPX"),
                                entry("SPX", "Indexes", "^GSPC"), entry("USDT", "Crypto", "USDT-USD"),
                                entry("BTC", "Crypto", "BTC-USD")});
    // GOOG loses to GOOGL's provider symbol, but its own key is taken, so the later GOOG is dropped too.
    EXPECT_EQ(ids(universe.symbols), (std::vector<std::string>{"Stocks:AAPL|AAPL", "Stocks:GOOGL|goog",
                                                                "Stocks:SPX|SPX", "Indexes:SPX|^GSPC",
                                                                "Crypto:BTC|BTC-USD"}));
    // The note is appended to the catalog's own crypto definition, after a space.
    EXPECT_EQ(universe.cryptoDefinition, "Large coins. Stablecoins are excluded from screening.");
    EXPECT_EQ(universe.sources, (std::vector<std::string>{"Hand-made list", kFixedSource}));
    EXPECT_EQ(universe.asOf, "2025-01-31");
    EXPECT_EQ(universe.count(AssetClass::stocks), 3);
    EXPECT_EQ(universe.count(AssetClass::commodities), 0);
}

// The expansion is looked for first beside the catalog file and otherwise in the core resources.
// Its entries follow the catalog's, and any already present, such as AAPL, are skipped.
TEST_F(MarketUniverseFiles, AppendsTheExpansionBesideTheFileOrFromTheCoreResources) {
    const Json expansion = {{"symbols", {entry("AAPL", "Stocks", "AAPL"), entry("HG=F", "Commodities", "HG=F")}}};
    write(directory / "core" / "market-universe-expansion.json",
          Json{{"symbols", Json::array({entry("SI=F", "Commodities", "SI=F")})}}.dump());
    EXPECT_EQ(ids(load({entry("AAPL", "Stocks", "AAPL")}).symbols),
              (std::vector<std::string>{"Stocks:AAPL|AAPL", "Commodities:SI=F|SI=F"}));

    write(main.parent_path() / "market-universe-expansion.json", expansion.dump());
    EXPECT_EQ(ids(load({entry("AAPL", "Stocks", "AAPL")}).symbols),
              (std::vector<std::string>{"Stocks:AAPL|AAPL", "Commodities:HG=F|HG=F"}));

    // A sibling expansion that fails to decode is ignored entirely, with no fallback to the core
    // copy, and the load still succeeds.
    write(main.parent_path() / "market-universe-expansion.json", R"({"symbols": [{"symbol": "X"}]})");
    const auto alone = load({entry("AAPL", "Stocks", "AAPL")});
    EXPECT_EQ(ids(alone.symbols), (std::vector<std::string>{"Stocks:AAPL|AAPL"}));
    EXPECT_EQ(alone.sources.back(), kFixedSource);
}

// A catalog left empty once stablecoins are removed raises DataError with this exact text. A
// missing symbols key or an unknown category throws Json::exception, and a missing file throws
// some std::exception.
TEST_F(MarketUniverseFiles, RefusesEmptyCatalogsAndPassesDecodingErrorsOn) {
    try {
        load({entry("USDT", "Crypto", "USDT-USD"), entry("USDC", "Crypto", "USDC-USD")});
        ADD_FAILURE() << "a catalog of stablecoins loaded";
    } catch (const DataError& error) {
        EXPECT_STREQ(error.what(), "The universe contains empty or duplicate assets.");
    }
    auto withoutSymbols = catalog(Json::array());
    withoutSymbols.erase("symbols");
    write(main, withoutSymbols.dump());
    EXPECT_THROW(MarketUniverse::load(main), Json::exception);
    write(main, catalog(Json::array({entry("X", "Bonds", "X")})).dump());
    EXPECT_THROW(MarketUniverse::load(main), Json::exception);
    EXPECT_THROW(MarketUniverse::load(directory / "missing.json"), std::exception);
}

// With neither copy present there is no bundled URL; a core copy is found, and an app copy takes
// precedence over it.
TEST_F(MarketUniverseFiles, FindsTheShippedCatalogInTheAppResourcesFirst) {
    EXPECT_EQ(MarketUniverse::bundledURL(), std::nullopt);
    write(directory / "core" / "market-universe.json", "{}");
    EXPECT_EQ(MarketUniverse::bundledURL(), directory / "core" / "market-universe.json");
    write(directory / "app" / "market-universe.json", "{}");
    EXPECT_EQ(MarketUniverse::bundledURL(), directory / "app" / "market-universe.json");
}

// Saved assets join only when their source is Yahoo Finance, they are not demo data and not
// stablecoins, and their id is new. The catalog's SPX keeps ^GSPC over the saved ^SPX, the second
// NVDA is dropped, and ORCL, saved with no provider symbol, takes its display symbol.
TEST(MarketUniverse, IncludesSavedYahooDownloadsTheCatalogLacks) {
    MarketUniverse universe;
    universe.symbols = {MarketSymbol("SPX", "S&P 500", AssetClass::indexes, "^GSPC")};
    const auto saved = [](const char* symbol, AssetClass category, const char* source,
                          std::optional<std::string> provider = std::nullopt, bool demo = false) {
        Asset asset(symbol, std::string(symbol) + " name", category, "USD", {}, source, "Unadjusted close", demo);
        asset.providerSymbol = std::move(provider);
        return asset;
    };
    const std::vector<Asset> assets{
        saved("SPX", AssetClass::indexes, "Yahoo Finance", "^SPX"),
        saved("NVDA", AssetClass::stocks, "Yahoo Finance", "NVDA"),
        saved("NVDA", AssetClass::stocks, "Yahoo Finance", "NVDA"),
        saved("ORCL", AssetClass::stocks, "Yahoo Finance"),
        saved("IBM", AssetClass::stocks, "Alpha Vantage"),
        saved("TSLA", AssetClass::stocks, "Yahoo Finance", "TSLA", true),
        saved("USDC", AssetClass::crypto, "Yahoo Finance", "USDC-USD"),
        saved("ETH", AssetClass::crypto, "Yahoo Finance", "ETH-USD"),
    };
    EXPECT_EQ(ids(universe.includingSaved(assets)),
              (std::vector<std::string>{"Indexes:SPX|^GSPC", "Stocks:NVDA|NVDA", "Stocks:ORCL|ORCL",
                                        "Crypto:ETH|ETH-USD"}));
}

TEST(MarketUniverse, ShipsACuratedCatalogThatLoads) {
    const auto& universe = MarketUniverse::bundled();
    // Both calls return the same object.
    EXPECT_EQ(&universe, &MarketUniverse::bundled());
    EXPECT_GE(universe.count(AssetClass::stocks), 90);
    EXPECT_GE(universe.count(AssetClass::indexes), 10);
    EXPECT_GE(universe.count(AssetClass::crypto), 10);
    EXPECT_GE(universe.count(AssetClass::commodities), 15);
    std::set<std::string> catalogIds;
    for (const auto& symbol : universe.symbols) catalogIds.insert(symbol.id());
    for (const auto& symbol : MarketSymbol::starter()) {
        ASSERT_TRUE(catalogIds.contains(symbol.id())) << symbol.id();
        // Matching ids is not enough: the whole symbol, including name and provider symbol, must
        // equal the starter entry.
        const auto match = std::find(universe.symbols.begin(), universe.symbols.end(), symbol);
        EXPECT_NE(match, universe.symbols.end()) << symbol.id();
    }
    // The shipped catalog ends its sources with the same fixed line as any loaded file.
    EXPECT_EQ(universe.sources.back(), kFixedSource);
    for (const auto& symbol : universe.symbols) {
        if (symbol.category == AssetClass::crypto) {
            EXPECT_TRUE(symbol.yahoo.ends_with("-USD")) << symbol.id();
        } else if (symbol.category == AssetClass::commodities) {
            EXPECT_TRUE(symbol.yahoo.ends_with("=F")) << symbol.id();
        }
    }
}

} // namespace
} // namespace quorla
