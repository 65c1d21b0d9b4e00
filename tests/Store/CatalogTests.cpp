/*
 * Tests stablecoin policy and asset logos. Stablecoin tests cover symbol normalisation, exclusion
 * by symbol or provider id for crypto only, the shipped catalog, and which catalog copy
 * findCatalog reads and the errors it raises. Asset-logo tests cover reading the logo catalog,
 * where all-or-nothing parsing gives an empty map on any bad entry, and resolving image files by
 * folder precedence without leaving the logo folders.
 */
#include "Store/Asset.hpp"
#include "Store/AssetLogos.hpp"
#include "Store/DataError.hpp"
#include "Store/StablecoinPolicy.hpp"
#include "Support/ResourceLocator.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorla {
namespace {

using StablecoinPolicy::Catalog;

TEST(StablecoinPolicy, NormalisesSuffixesOnceInOrder) {
    // Whitespace is trimmed and letters uppercased. A trailing -USD is stripped before a trailing
    // -CG, each once, so "USDT-CG-USD" becomes USDT but "USDT-USD-CG" keeps its -USD.
    EXPECT_EQ(StablecoinPolicy::normalized("  usdt-usd\n"), "USDT");
    EXPECT_EQ(StablecoinPolicy::normalized("USDT-CG-USD"), "USDT");
    EXPECT_EQ(StablecoinPolicy::normalized("USDT-USD-CG"), "USDT-USD");
    // The trimming also removes a non-breaking space and a line separator.
    EXPECT_EQ(StablecoinPolicy::normalized("\u00a0usde-cg\u2028"), "USDE");
}

TEST(StablecoinPolicy, ExcludesOnlyListedCryptoAssets) {
    // Provider ids first, then symbols, matching the JSON keys providerIDs and symbols that
    // findCatalog reads.
    const Catalog catalog{{"tether"}, {"USDT"}};
    const Catalog capitalised{{"Tether"}, {}};
    const struct {
        const Catalog& catalog;
        AssetClass category;
        const char* symbol;
        std::optional<std::string> providerID;
        bool excluded;
    } cases[] = {
        {catalog, AssetClass::stocks, "USDT", std::nullopt, false},
        {catalog, AssetClass::indexes, "USDT", "tether", false},
        {catalog, AssetClass::commodities, "USDT", std::nullopt, false},
        {catalog, AssetClass::crypto, " usdt-usd ", std::nullopt, true},
        {catalog, AssetClass::crypto, "USDT-USD-CG", std::nullopt, false},
        {catalog, AssetClass::crypto, "XYZ", "Tether", true},
        {capitalised, AssetClass::crypto, "XYZ", "Tether", false},
        {catalog, AssetClass::crypto, "XYZ", "usdt-usd", true},
        {catalog, AssetClass::crypto, "BTC", "bitcoin", false},
    };
    // Non-crypto classes are never excluded. The provider id "Tether" matches the lower-case entry
    // but not the capitalised one, and the provider id "usdt-usd" matches through the symbol list.
    for (const auto& c : cases)
        EXPECT_EQ(c.catalog.excludes(c.category, c.symbol, c.providerID), c.excluded)
            << c.symbol << " / " << c.providerID.value_or("-");
}

TEST(StablecoinPolicy, ShippedCatalogListsTheCommonStablecoins) {
    // The shipped catalog must be loaded before isStablecoin and the static excludes can consult
    // it.
    StablecoinPolicy::load();
    for (const char* symbol : {"USDT", "USDC", "DAI", "BUSD", "TUSD", "USDP", "FDUSD", "PYUSD", "USDE", "USDD",
                               "GUSD", "FRAX", "LUSD", "USDC-USD"}) {
        Asset asset(symbol, symbol, AssetClass::crypto, "USD", {}, "Yahoo Finance", "close", false);
        EXPECT_TRUE(asset.isStablecoin()) << symbol;
    }
    for (const char* providerID : {"tether", "usd-coin", "dai", "first-digital-usd", "ethena-usde"})
        EXPECT_TRUE(StablecoinPolicy::excludes(AssetClass::crypto, "ZZZ", providerID)) << providerID;
    for (const char* symbol : {"BTC", "ETH", "SOL", "BTC-USD"})
        EXPECT_FALSE(StablecoinPolicy::excludes(AssetClass::crypto, symbol, std::nullopt)) << symbol;
}

TEST(StablecoinPolicy, MissingOrBrokenCatalogNamesThePath) {
    test::TempDir dir;
    const auto app = dir / "app", core = dir / "core";
    // Neither folder exists yet, so the first lookup fails.
    ResourceLocator::ScopedOverride override(app, core);
    try {
        StablecoinPolicy::findCatalog();
        FAIL() << "a missing catalog must throw";
    } catch (const DataError& error) {
        // The message names both searched folders.
        EXPECT_EQ(std::string(error.what()), "The stablecoin catalog stablecoins.json was not found in " +
                                                 app.string() + " or " + core.string() + ".");
    }

    // A core copy alone is found and read.
    test::writeFile(core / "stablecoins.json", R"({"providerIDs": [], "symbols": ["USDT"]})");
    EXPECT_TRUE(StablecoinPolicy::findCatalog().symbols.contains("USDT"));

    // The app's copy is the one read, even when it is broken.
    test::writeFile(app / "stablecoins.json", "{\"providerIDs\": [");
    try {
        StablecoinPolicy::findCatalog();
        FAIL() << "a broken catalog must throw";
    } catch (const DataError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The stablecoin catalog " + (app / "stablecoins.json").string() + " cannot be read as JSON.");
    }

    // A non-string symbol is rejected.
    test::writeFile(app / "stablecoins.json", R"({"providerIDs": ["tether"], "symbols": [1]})");
    EXPECT_THROW(StablecoinPolicy::findCatalog(), DataError);
    // A catalog missing providerIDs is rejected.
    test::writeFile(app / "stablecoins.json", R"({"symbols": []})");
    EXPECT_THROW(StablecoinPolicy::findCatalog(), DataError);
}

TEST(AssetLogos, ReadsTheCatalogOrNothing) {
    test::TempDir dir;
    // Each entry needs a file and a source; needsDarkBackground is optional.
    test::writeFile(dir / "good.json", R"({"entries": {"Crypto:BTC": {"file": "btc.png", "source": "drawn",
        "needsDarkBackground": true}, "Stocks:AAPL": {"file": "aapl.svg", "source": "drawn"}}})");
    const auto entries = AssetLogos::readCatalog(dir / "good.json");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("Crypto:BTC").file, "btc.png");
    EXPECT_EQ(entries.at("Crypto:BTC").needsDarkBackground, true);
    EXPECT_EQ(entries.at("Stocks:AAPL").needsDarkBackground, std::nullopt);

    // One entry without a source empties the whole result; a missing file does too.
    test::writeFile(dir / "bad.json", R"({"entries": {"Crypto:BTC": {"file": "btc.png"}}})");
    EXPECT_TRUE(AssetLogos::readCatalog(dir / "bad.json").empty());
    EXPECT_TRUE(AssetLogos::readCatalog(dir / "missing.json").empty());
}

TEST(AssetLogos, FindsImagesInTheirFoldersOnly) {
    test::TempDir dir;
    const auto app = dir / "app", core = dir / "core";
    ResourceLocator::ScopedOverride override(app, core);
    // The UP and SUB entries point outside or below the logo folder, and NONE has no file on disk.
    const AssetLogos::Entries catalog{{"Crypto:BTC", {"btc.png", "drawn", std::nullopt}},
                                      {"Crypto:UP", {"../btc.png", "drawn", std::nullopt}},
                                      {"Crypto:SUB", {"sub/btc.png", "drawn", std::nullopt}},
                                      {"Crypto:NONE", {"none.png", "drawn", std::nullopt}}};

    // Only the core root copy exists at first; the nested sub/ copy is written so SUB can be shown
    // not to reach it.
    test::writeFile(core / "btc.png", "top");
    test::writeFile(core / "AssetLogos" / "sub" / "btc.png", "nested");
    EXPECT_EQ(AssetLogos::url("Crypto:BTC", catalog), core / "btc.png");
    // A copy in core's AssetLogos folder wins over the core root.
    test::writeFile(core / "AssetLogos" / "btc.png", "core");
    EXPECT_EQ(AssetLogos::url("Crypto:BTC", catalog), core / "AssetLogos" / "btc.png");
    // A copy in the app's AssetLogos folder wins over both.
    test::writeFile(app / "AssetLogos" / "btc.png", "app");
    EXPECT_EQ(AssetLogos::url("Crypto:BTC", catalog), app / "AssetLogos" / "btc.png");

    // The parent path, the subfolder path, the absent file and the uncatalogued id all resolve to
    // nothing.
    for (const char* id : {"Crypto:UP", "Crypto:SUB", "Crypto:NONE", "Crypto:ETH"})
        EXPECT_EQ(AssetLogos::url(id, catalog), std::nullopt) << id;
    // Without a catalog entry no file is looked up, even though the image exists.
    EXPECT_EQ(AssetLogos::url("Crypto:BTC", AssetLogos::Entries{}), std::nullopt);
}

} // namespace
} // namespace quorla
