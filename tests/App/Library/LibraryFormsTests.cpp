/*
 * Tests the pure helpers behind the library forms. yahooSelection turns a mode, typed text, a
 * category, the market catalog and saved assets into the MarketSymbols to queue. yahooModeOptions
 * and the universe note describe the loaded catalog. CsvImportForm and FeedForm decide when their
 * forms are complete and build the result. Text formatters cover counters, coverage and
 * attribution. A six-symbol catalog and stub saved assets keep every expected count small enough
 * to work out by hand.
 */
#include "Library/CsvImportForm.hpp"
#include "Library/FeedForm.hpp"
#include "Library/LibraryTexts.hpp"
#include "Library/YahooSelection.hpp"

#include "Store/Dates.hpp"

#include <gtest/gtest.h>

namespace orvanel {
namespace {

using quorla::AssetClass;
using quorla::MarketSymbol;

// Holds two stocks, one crypto, one index and two commodities. Only BTC and SPX carry a provider
// symbol that differs from the display symbol.
quorla::MarketUniverse smallUniverse() {
    quorla::MarketUniverse universe;
    universe.asOf = "Early 2025";
    universe.symbols = {MarketSymbol("AAPL", "Apple", AssetClass::stocks),
                        MarketSymbol("MSFT", "Microsoft", AssetClass::stocks),
                        MarketSymbol("BTC", "Bitcoin", AssetClass::crypto, "BTC-USD"),
                        MarketSymbol("SPX", "S&P 500", AssetClass::indexes, "^GSPC"),
                        MarketSymbol("GC=F", "Gold futures", AssetClass::commodities),
                        MarketSymbol("CL=F", "Crude oil futures", AssetClass::commodities)};
    return universe;
}

quorla::Asset saved(std::string symbol, std::string source, std::optional<std::string> provider = std::nullopt,
                    AssetClass category = AssetClass::stocks) {
    // A stub with name "<symbol> Inc", USD, no bars and a plain close adjustment; only the source,
    // provider and category vary.
    quorla::Asset asset(symbol, symbol + " Inc", category, "USD", {}, std::move(source), "close", false);
    asset.providerSymbol = std::move(provider);
    return asset;
}

// Compares the provider symbols, which are what would be requested, rather than the display
// symbols.
std::vector<std::string> providerSymbols(const std::vector<MarketSymbol>& symbols) {
    std::vector<std::string> names;
    for (const auto& symbol : symbols) names.push_back(symbol.yahoo);
    return names;
}

// Text splits only at commas and line feeds, so "aapl msft" stays one entry. Each piece is trimmed
// of spaces, tabs and carriage returns and upper-cased. Empty pieces are dropped.
TEST(YahooSelection, CustomTextSplitsAtCommasAndLineFeedsOnly) {
    const auto universe = smallUniverse();
    struct Case {
        std::string text;
        std::vector<std::string> queued;
    } cases[] = {
        {" aapl,\n msft , nvda,,", {"AAPL", "MSFT", "NVDA"}},
        {"aapl msft", {"AAPL MSFT"}},
        {", \n,", {}},
        {"AAPL, aapl", {"AAPL", "AAPL"}}, // typed twice, queued twice: the importer de-duplicates
        {"msft\r\n\tgc=f", {"MSFT", "GC=F"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(providerSymbols(yahooSelection(kCustomSymbolsMode, c.text, AssetClass::stocks, universe, {})), c.queued)
            << c.text;
}

// Typed text is matched against provider symbols regardless of case, but only within the chosen
// class. In stocks, "BTC-USD" becomes a new symbol named after itself.
TEST(YahooSelection, CustomSymbolTakesTheCatalogEntryOnlyInItsOwnClass) {
    const auto universe = smallUniverse();
    const auto crypto = yahooSelection(kCustomSymbolsMode, "btc-usd", AssetClass::crypto, universe, {});
    ASSERT_EQ(crypto.size(), 1u);
    EXPECT_EQ(crypto.front(), universe.symbols[2]); // display symbol BTC, named Bitcoin

    const auto stocks = yahooSelection(kCustomSymbolsMode, "BTC-USD", AssetClass::stocks, universe, {});
    ASSERT_EQ(stocks.size(), 1u);
    EXPECT_EQ(stocks.front(), MarketSymbol("BTC-USD", "BTC-USD", AssetClass::stocks));
    // A display symbol is not a provider symbol: "SPX" is not "^GSPC".
    EXPECT_EQ(yahooSelection(kCustomSymbolsMode, "SPX", AssetClass::indexes, universe, {}).front().name, "SPX");
}

// Each mode returns the following: Expanded returns the whole catalog. A class mode ignores the
// typed text and the chosen class. Starter returns the fixed 36-symbol list, whatever the catalog.
TEST(YahooSelection, UniverseModesAndSavedYahooHistories) {
    const auto universe = smallUniverse();
    EXPECT_EQ(yahooSelection(kExpandedUniverseMode, "", AssetClass::stocks, universe, {}), universe.symbols);
    EXPECT_EQ(providerSymbols(yahooSelection("Commodities", "AAPL", AssetClass::stocks, universe, {})),
              (std::vector<std::string>{"GC=F", "CL=F"}));
    EXPECT_EQ(yahooSelection(kStarterUniverseMode, "", AssetClass::stocks, universe, {}), MarketSymbol::starter());
    EXPECT_EQ(MarketSymbol::starter().size(), 36u);

    const std::vector<quorla::Asset> workspace{saved("SPX", "Yahoo Finance", "^GSPC", AssetClass::indexes),
                                               saved("IBM", "Alpha Vantage"), saved("AAPL", "Yahoo Finance"),
                                               saved("MSFT", "Yahoo Finance (old)")};
    // Saved mode keeps, in workspace order, only assets whose source is "Yahoo Finance". It drops
    // Alpha Vantage and "Yahoo Finance (old)". Each keeps its own category, name and provider
    // symbol, and AAPL has no provider symbol.
    const auto queued = yahooSelection(kSavedAssetsMode, "", AssetClass::stocks, universe, workspace);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], MarketSymbol("SPX", "SPX Inc", AssetClass::indexes, "^GSPC"));
    EXPECT_EQ(queued[1], MarketSymbol("AAPL", "AAPL Inc", AssetClass::stocks));
    // The demo workspace holds no Yahoo history, so nothing can be queued.
    auto demo = saved("DEMO", "Demo");
    demo.isDemo = true;
    EXPECT_TRUE(yahooSelection(kSavedAssetsMode, "", AssetClass::stocks, universe, {demo}).empty());
}

TEST(YahooSelection, OptionLabelsCountTheLoadedUniverse) {
    auto universe = smallUniverse();
    // Adding 1200 stocks gives 1206 in the expanded label and 1202 in the stocks label. Crypto and
    // commodities keep 1 and 2, and the starter stays at 36.
    for (int i = 0; i < 1200; ++i) universe.symbols.emplace_back("S" + std::to_string(i), "S", AssetClass::stocks);
    const auto options = yahooModeOptions(universe);
    std::vector<std::string> labels, modes;
    for (const auto& option : options) {
        labels.push_back(option.label.toStdString());
        modes.push_back(option.mode);
    }
    // Labels differ from the mode strings they select. Seven options are listed, and none is for
    // indexes.
    EXPECT_EQ(labels, (std::vector<std::string>{"Expanded universe \u00b7 1206 assets",
                                                "Stocks \u00b7 1202 curated US listings",
                                                "Crypto \u00b7 1 non-stable assets", "2 commodity futures",
                                                "Starter universe \u00b7 36 assets", "Refresh saved Yahoo assets",
                                                "Custom Yahoo symbols"}));
    EXPECT_EQ(modes, (std::vector<std::string>{"Expanded universe", "Stocks", "Crypto", "Commodities",
                                               "Starter universe", "Saved assets", "Custom symbols"}));
    for (const auto& mode : modes)
        EXPECT_EQ(showsUniverseNote(mode), mode == "Expanded universe" || mode == "Stocks" || mode == "Crypto" ||
                                               mode == "Commodities");
    // The note starts with the catalog's asOf text.
    EXPECT_TRUE(universeNote(universe).startsWith("Universe snapshot: Early 2025. The catalog combines about one "
                                                  "hundred large US-listed companies"));
}

// Two bars and the adjusted flag are all that CsvImportForm::asset needs from a parse here.
quorla::CSVHistory::Parsed parsedBars(bool adjusted) {
    quorla::CSVHistory::Parsed parsed;
    parsed.bars = {{*quorla::Dates::parse("2024-01-02"), 10}, {*quorla::Dates::parse("2024-01-03"), 11}};
    parsed.adjusted = adjusted;
    return parsed;
}

// The symbol must be non-empty after trimming all white space, including U+00A0. Currency and
// source need only be non-empty as typed.
TEST(CsvImportForm, EnablingAndTheSavedSymbolUseOneTrimming) {
    struct Case {
        std::string symbol, currency, source;
        bool complete;
    } cases[] = {
        {" msft ", "USD", "CSV import", true},
        {"\n", "USD", "CSV import", false},
        {"\u00a0\t", "USD", "CSV import", false}, // no-break space is white space too
        {"MSFT", "", "CSV import", false},
        {"MSFT", "USD", "", false},
        {"MSFT", " ", " ", true}, // currency and source count as typed
    };
    for (const auto& c : cases) {
        CsvImportForm form;
        form.symbol = c.symbol;
        form.currency = c.currency;
        form.source = c.source;
        EXPECT_EQ(form.complete(), c.complete) << c.symbol << "|" << c.currency << "|" << c.source;
    }
}

TEST(CsvImportForm, BuildsTheImportedAsset) {
    // The file stem is upper-cased with its inner space kept; csvFileLine adds ".csv".
    auto form = CsvImportForm::forFile("spx daily");
    EXPECT_EQ(form.symbol, "SPX DAILY");
    EXPECT_EQ(csvFileLine("aapl").toStdString(), "aapl.csv");

    // The saved symbol is trimmed, so " msft\n" gives id "Indexes:MSFT". With no name set, the
    // name is that trimmed symbol, while the currency stays untrimmed.
    form.symbol = " msft\n";
    form.category = AssetClass::indexes;
    form.currency = "EUR ";
    const auto unadjusted = form.asset(parsedBars(false));
    EXPECT_EQ(unadjusted.id(), "Indexes:MSFT");
    EXPECT_EQ(unadjusted.name, "MSFT");
    EXPECT_EQ(unadjusted.currency, "EUR ");
    EXPECT_EQ(unadjusted.source, "CSV import");
    EXPECT_EQ(unadjusted.adjustment, "Unadjusted close");
    EXPECT_EQ(unadjusted.bars.size(), 2u);
    EXPECT_FALSE(unadjusted.isDemo);
    EXPECT_FALSE(unadjusted.providerSymbol);

    // A typed name is kept as typed, spaces included. The adjustment text follows the parsed flag.
    form.name = " Microsoft ";
    const auto adjusted = form.asset(parsedBars(true));
    EXPECT_EQ(adjusted.name, " Microsoft ");
    EXPECT_EQ(adjusted.adjustment, "Adjusted close (imported)");
    // The parser reports an adjusted column for any spelling of it.
    for (const char* header : {"date,adjusted_close", "Date,Adj Close", "DATE,ADJ_CLOSE"})
        EXPECT_TRUE(quorla::CSVHistory::parse(std::string(header) + "\n2024-01-02,1\n2024-01-03,2\n").adjusted) << header;
    EXPECT_FALSE(quorla::CSVHistory::parse("date,close\n2024-01-02,1\n2024-01-03,2\n").adjusted);
}

// complete() trims only spaces and tabs, so a key of "\n\n" still enables the form. trimmedKey()
// strips all white space, so that key is sent empty. A symbol of "\n" likewise counts as filled.
TEST(FeedForm, EnablingTrimsSpacesAndTabsWhileTheLoadTrimsAllWhiteSpace) {
    struct Case {
        std::string key, symbol;
        bool complete;
        std::string sent;
    } cases[] = {
        {"", "IBM", false, ""},
        {" \t ", "IBM", false, ""},
        {"\n\n", "IBM", true, ""}, // enabled; the load then asks for a key
        {"  abc123 \n", "IBM", true, "abc123"},
        {"abc", " \t", false, "abc"},
        {"abc", "\n", true, "abc"},
    };
    for (const auto& c : cases) {
        FeedForm form;
        form.key = c.key;
        form.symbol = c.symbol;
        EXPECT_EQ(form.complete(), c.complete) << c.key << "|" << c.symbol;
        EXPECT_EQ(form.trimmedKey(), c.sent) << c.key;
    }
    // The public sample fills the "demo" key and IBM and is not remembered.
    const auto sample = FeedForm::publicSample();
    EXPECT_EQ(sample.key, "demo");
    EXPECT_EQ(sample.symbol, "IBM");
    EXPECT_EQ(sample.name, "IBM");
    EXPECT_EQ(sample.category, AssetClass::stocks);
    EXPECT_FALSE(sample.remember);
    EXPECT_TRUE(feedClassNote(AssetClass::commodities).startsWith("Daily commodities: WTI, BRENT, NATURAL_GAS."));
}

TEST(LibraryTexts, CountersCoverageAndNotes) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The counters are plain, with no thousands grouping. Bar counts are grouped by the given
    // locale, so 12345 gives "12,345" and 23 gives "23".
    EXPECT_EQ(universeCounterText(1234, 2000).toStdString(), "1234 / 2000 universe assets stored");
    EXPECT_EQ(universeCounterText(0, 165).toStdString(), "0 / 165 universe assets stored");
    EXPECT_EQ(storedBarsText(1200000, "3.2 MB", english).toStdString(), "1,200,000 daily bars \u00b7 3.2 MB on disk");
    EXPECT_EQ(barCountText(23, english).toStdString(), "23");
    EXPECT_EQ(barCountText(12345, english).toStdString(), "12,345");

    auto empty = saved("NONE", "CSV import");
    // An asset with no bars shows dashes for both ends and 0.0 years.
    EXPECT_EQ(coverageRangeText(empty).toStdString(), "\u2014 \u2192 \u2014");
    EXPECT_EQ(coverageYearsText(empty).toStdString(), "0.0 years \u00b7 USD");
    auto year = saved("YEAR", "CSV import");
    // From 2023-01-01 to 2024-07-01 is 547 days, about 1.5 years at one decimal.
    year.bars = {{*quorla::Dates::parse("2023-01-01"), 1}, {*quorla::Dates::parse("2024-07-01"), 2}};
    EXPECT_EQ(coverageRangeText(year).toStdString(), "2023-01-01 \u2192 2024-07-01");
    EXPECT_EQ(coverageYearsText(year).toStdString(), "1.5 years \u00b7 USD");

    // The label has no singular form, so 1 still reads "notes".
    EXPECT_EQ(coverageNotesLabel(1).toStdString(), "1 data coverage notes");
    // Attribution shows for a source spelled "CoinGecko"; "CoinGecko daily snapshots" alone does
    // not turn it on.
    EXPECT_FALSE(showsCoinGeckoAttribution({saved("BTC-CG", "CoinGecko daily snapshots")}));
    EXPECT_TRUE(showsCoinGeckoAttribution({saved("AAPL", "Yahoo Finance"), saved("BTC-CG", "CoinGecko")}));
}

} // namespace
} // namespace orvanel
