#pragma once

#include "Acquisition/MarketSymbol.hpp"
#include "Store/Asset.hpp"
#include "Support/Json.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorla {

// The dated catalog of instruments offered for download and kept current by the scheduled refresh:
// "market-universe.json", widened by "market-universe-expansion.json" when one is found.
struct MarketUniverse {
    std::string asOf;
    std::string stockDefinition;
    std::string cryptoDefinition;
    std::string commodityDefinition;
    std::vector<std::string> sources;
    std::vector<MarketSymbol> symbols;

    // Reads, merges, de-duplicates and validates the catalog at `file` and its expansion.
    // Read and decoding errors of the main file pass through unchanged; an empty result is a DataError.
    static MarketUniverse load(const std::filesystem::path& file);

    // Where the shipped catalog is: the application's resources, beside the executable, the core's resources.
    static std::optional<std::filesystem::path> bundledURL();

    // The shipped catalog, loaded once per process. There is no fallback: a missing or broken
    // catalog throws on every call.
    static const MarketUniverse& bundled();

    // The catalog's symbols followed by the saved Yahoo downloads it lacks (no demo assets, no stablecoins).
    std::vector<MarketSymbol> includingSaved(const std::vector<Asset>& assets) const;

    int count(AssetClass category) const;
};

void to_json(Json& json, const MarketUniverse& universe);
void from_json(const Json& json, MarketUniverse& universe);

} // namespace quorla
