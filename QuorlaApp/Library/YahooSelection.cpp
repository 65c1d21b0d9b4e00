/*
 * Turns the Yahoo sheet's picker into labels and into the list of symbols to queue.
 * yahooModeOptions builds the picker entries, with counts taken from the universe, and gives each
 * one a stored mode string. yahooSelection later maps that same string back to symbols: it checks
 * the fixed modes and the asset class names in turn and treats anything else as custom text.
 * showsUniverseNote decides when the dated catalog note appears, and universeNote supplies its
 * wording.
 */
#include "Library/YahooSelection.hpp"

#include "Support/UnicodeText.hpp"

#include <algorithm>

namespace orvanel {
namespace {

QString number(int value) { return QString::number(value); }

std::vector<quorla::MarketSymbol> customSymbols(const std::string& text, quorla::AssetClass category,
                                                const quorla::MarketUniverse& universe) {
    std::vector<quorla::MarketSymbol> symbols;
    std::size_t start = 0;
    // The `<=` lets the piece after the last separator be read. When no separator remains,
    // find_first_of returns npos, min turns it into text.size(), and start = size + 1 ends the
    // loop. For "aapl,,msft\n" the pieces are "AAPL", "", "MSFT" and "", and only the two names
    // are kept.
    while (start <= text.size()) {
        const auto end = std::min(text.find_first_of(",\n", start), text.size());
        const std::string piece = quorla::uppercased(quorla::trimmingWhitespace(std::string_view(text).substr(start, end - start)));
        start = end + 1;
        if (piece.empty()) continue;
        // A catalog entry is reused only when both its yahoo field and its class match the piece.
        const auto listed = std::find_if(universe.symbols.begin(), universe.symbols.end(), [&](const auto& symbol) {
            return symbol.yahoo == piece && symbol.category == category;
        });
        // Without a match, a symbol is built from the piece alone in the picked class, so a ticker
        // outside the catalog still queues.
        symbols.push_back(listed != universe.symbols.end() ? *listed : quorla::MarketSymbol(piece, piece, category));
    }
    return symbols;
}

} // namespace

std::vector<YahooModeOption> yahooModeOptions(const quorla::MarketUniverse& universe) {
    using quorla::AssetClass;
    const auto size = static_cast<int>(universe.symbols.size());
    const auto starter = static_cast<int>(quorla::MarketSymbol::starter().size());
    // The three class modes are stored as bare strings so that yahooSelection can read them
    // through fromRawValue<AssetClass>. The other four use the shared constants.
    return {
        {QString::fromUtf8("Expanded universe \u00b7 ") + number(size) + " assets", kExpandedUniverseMode},
        {QString::fromUtf8("Stocks \u00b7 ") + number(universe.count(AssetClass::stocks)) + " curated US listings",
         "Stocks"},
        {QString::fromUtf8("Crypto \u00b7 ") + number(universe.count(AssetClass::crypto)) + " non-stable assets",
         "Crypto"},
        {number(universe.count(AssetClass::commodities)) + " commodity futures", "Commodities"},
        {QString::fromUtf8("Starter universe \u00b7 ") + number(starter) + " assets", kStarterUniverseMode},
        {"Refresh saved Yahoo assets", kSavedAssetsMode},
        {"Custom Yahoo symbols", kCustomSymbolsMode},
    };
}

bool showsUniverseNote(const std::string& mode) {
    // Names the same mode strings the picker stores, so a new universe-wide mode has to be added
    // here as well.
    return mode == kExpandedUniverseMode || mode == "Stocks" || mode == "Crypto" || mode == "Commodities";
}

QString universeNote(const quorla::MarketUniverse& universe) {
    return "Universe snapshot: " + QString::fromStdString(universe.asOf) +
           ". The catalog combines about one hundred large US-listed companies, non-stable crypto, major futures, "
           "and global indexes. Membership is a dated snapshot; prices refresh daily when the provider publishes a "
           "completed bar.";
}

std::vector<quorla::MarketSymbol> yahooSelection(const std::string& mode, const std::string& customText,
                                                 quorla::AssetClass category, const quorla::MarketUniverse& universe,
                                                 const std::vector<quorla::Asset>& assets) {
    if (mode == kExpandedUniverseMode) return universe.symbols;
    // A mode that parses as an asset class keeps that class's catalog entries in catalog order.
    if (const auto listedClass = quorla::fromRawValue<quorla::AssetClass>(mode)) {
        std::vector<quorla::MarketSymbol> symbols;
        std::copy_if(universe.symbols.begin(), universe.symbols.end(), std::back_inserter(symbols),
                     [&](const auto& symbol) { return symbol.category == *listedClass; });
        return symbols;
    }
    if (mode == kStarterUniverseMode) return quorla::MarketSymbol::starter();
    if (mode == kSavedAssetsMode) {
        std::vector<quorla::MarketSymbol> symbols;
        // Only histories whose source is Yahoo Finance are refreshed. The provider symbol falls
        // back to the asset's own symbol when none was stored.
        for (const auto& asset : assets)
            if (asset.source == kYahooSource)
                symbols.emplace_back(asset.symbol, asset.name, asset.category,
                                     asset.providerSymbol.value_or(asset.symbol));
        return symbols;
    }
    // Every mode not matched above, kCustomSymbolsMode included, reads the custom text.
    return customSymbols(customText, category, universe);
}

} // namespace orvanel
