#pragma once

#include "Acquisition/MarketSymbol.hpp"
#include "Acquisition/MarketUniverse.hpp"
#include "Store/Asset.hpp"

#include <QString>

#include <string>
#include <vector>

namespace orvanel {

// One source of the Yahoo sheet's "Universe" picker: the label shown and the mode it stores.
struct YahooModeOption {
    QString label;
    std::string mode;
};

inline constexpr const char* kExpandedUniverseMode = "Expanded universe";
inline constexpr const char* kStarterUniverseMode = "Starter universe";
inline constexpr const char* kSavedAssetsMode = "Saved assets";
inline constexpr const char* kCustomSymbolsMode = "Custom symbols";
inline constexpr const char* kYahooSource = "Yahoo Finance";

// The seven sources in the picker's order; the counts come from the universe.
std::vector<YahooModeOption> yahooModeOptions(const quorla::MarketUniverse& universe);

// The dated catalog note, shown for the universe-wide modes only.
bool showsUniverseNote(const std::string& mode);
QString universeNote(const quorla::MarketUniverse& universe);

// What "Download & save" queues for a mode: the catalog or a class of it, the starter list, the
// workspace's Yahoo histories, or the custom text split at commas and line feeds (typed order, no de-dup;
// a piece names a catalog entry only with the same provider symbol and class).
std::vector<quorla::MarketSymbol> yahooSelection(const std::string& mode, const std::string& customText,
                                                 quorla::AssetClass category, const quorla::MarketUniverse& universe,
                                                 const std::vector<quorla::Asset>& assets);

} // namespace orvanel
