/*
 * Loads the market universe: a main JSON file plus an optional expansion file, merged,
 * deduplicated, cleared of stablecoins, and given a screening note and an extra source line.
 * bundled caches the first successful load of the file that bundledURL finds; includingSaved
 * appends stored Yahoo assets the list lacks, and count tallies one category.
 */
#include "Acquisition/MarketUniverse.hpp"

#include "Acquisition/YahooFinance.hpp"
#include "Store/DataError.hpp"
#include "Store/StablecoinPolicy.hpp"
#include "Support/ResourceLocator.hpp"
#include "Support/UnicodeText.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_set>

namespace quorla {
namespace {

constexpr const char* kFileName = "market-universe.json";
constexpr const char* kExpansionFileName = "market-universe-expansion.json";

// The error_code overload turns a missing or unreadable path into nothing instead of an exception.
std::optional<std::filesystem::path> existingFile(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) return file;
    return std::nullopt;
}

Json readJsonFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // An open failure throws with errno; malformed JSON throws a parse error from Json::parse.
    if (!stream)
        throw std::filesystem::filesystem_error("Cannot read the market universe", file,
                                                std::error_code(errno, std::generic_category()));
    std::ostringstream contents;
    contents << stream.rdbuf();
    return Json::parse(contents.str());
}

std::optional<std::filesystem::path> expansionURL(const std::filesystem::path& file) {
    // A file beside the main one wins over the core resource folder.
    if (auto beside = existingFile(file.parent_path() / kExpansionFileName)) return beside;
    return existingFile(ResourceLocator::coreDirectory() / kExpansionFileName);
}

std::vector<MarketSymbol> expansionSymbols(const std::filesystem::path& file) {
    const auto expansion = expansionURL(file);
    if (!expansion) return {};
    try {
        // A missing "symbols" key, a wrong type or bad JSON all yield an empty expansion.
        return readJsonFile(*expansion).at("symbols").get<std::vector<MarketSymbol>>();
    } catch (const std::exception&) {
        return {}; // a broken expansion never stands in the way of the main list
    }
}

// Keeps the first of each "<category>:<symbol>" and of each "<category>:<PROVIDER SYMBOL>".
// Each key is recorded as it is tested, so an entry refused by the second test has still taken its first key.
std::vector<MarketSymbol> withoutDuplicates(const std::vector<MarketSymbol>& symbols) {
    std::unordered_set<std::string> seenIds, seenProviders;
    std::vector<MarketSymbol> kept;
    for (const auto& symbol : symbols) {
        const std::string prefix = std::string(rawValue(symbol.category)) + ":";
        if (!seenIds.insert(prefix + symbol.symbol).second) continue;
        // Uppercasing makes provider keys case-blind: "btc-usd" and "BTC-USD" in one category
        // clash, and the later entry is dropped.
        if (!seenProviders.insert(prefix + uppercased(symbol.yahoo)).second) continue;
        kept.push_back(symbol);
    }
    return kept;
}

} // namespace

MarketUniverse MarketUniverse::load(const std::filesystem::path& file) {
    MarketUniverse universe = readJsonFile(file).get<MarketUniverse>();
    // Main entries come first, so on a clash they win over the expansion's.
    auto combined = universe.symbols;
    const auto expansion = expansionSymbols(file);
    combined.insert(combined.end(), expansion.begin(), expansion.end());
    universe.symbols = withoutDuplicates(combined);
    // Appended to text read fresh from the file, so each load adds it once.
    universe.cryptoDefinition += " Stablecoins are excluded from screening.";
    universe.sources.push_back("Curated liquid expansion reviewed 2026-09-24");
    // Removal follows deduplication, so a removed entry may still have kept out a later one
    // sharing its key.
    std::erase_if(universe.symbols, [](const MarketSymbol& symbol) {
        return StablecoinPolicy::excludes(symbol.category, symbol.symbol, symbol.yahoo);
    });
    // Only an empty result throws, whether the files listed nothing or everything was filtered
    // out.
    if (universe.symbols.empty()) throw DataError::invalid("The universe contains empty or duplicate assets.");
    return universe;
}

std::optional<std::filesystem::path> MarketUniverse::bundledURL() {
    // Searched in this order; the first regular file found wins.
    for (const auto& directory : {ResourceLocator::appDirectory(), ResourceLocator::executableDirectory(),
                                  ResourceLocator::coreDirectory()})
        if (auto file = existingFile(directory / kFileName)) return file;
    return std::nullopt;
}

const MarketUniverse& MarketUniverse::bundled() {
    // A throwing initialiser leaves the static unset, so nothing is cached after a failure.
    static const MarketUniverse universe = [] {
        const auto file = bundledURL();
        if (!file) throw DataError::invalid("The market universe (market-universe.json) is missing.");
        return load(*file);
    }();
    return universe;
}

std::vector<MarketSymbol> MarketUniverse::includingSaved(const std::vector<Asset>& assets) const {
    std::vector<MarketSymbol> result = symbols;
    // Seeded with the list's ids so that saved assets already listed are skipped; each added
    // asset's id is recorded too, so repeats among the assets are skipped.
    std::unordered_set<std::string> ids;
    for (const auto& symbol : symbols) ids.insert(symbol.id());
    for (const auto& asset : assets) {
        // Demo and non-Yahoo histories are left out, and stablecoins are removed by the same
        // policy that load applies.
        if (asset.isDemo || asset.source != YahooFinance::kSource) continue;
        if (StablecoinPolicy::excludes(asset.category, asset.symbol, asset.providerSymbol)) continue;
        if (!ids.insert(asset.id()).second) continue;
        result.emplace_back(asset.symbol, asset.name, asset.category, asset.providerSymbol.value_or(asset.symbol));
    }
    return result;
}

int MarketUniverse::count(AssetClass category) const {
    return static_cast<int>(std::count_if(symbols.begin(), symbols.end(),
                                          [&](const MarketSymbol& symbol) { return symbol.category == category; }));
}

void to_json(Json& json, const MarketUniverse& universe) {
    json = Json{{"asOf", universe.asOf},
                {"stockDefinition", universe.stockDefinition},
                {"cryptoDefinition", universe.cryptoDefinition},
                {"commodityDefinition", universe.commodityDefinition},
                {"sources", universe.sources},
                {"symbols", universe.symbols}};
}

// All six keys are required; load adds its note and source line after this runs.
void from_json(const Json& json, MarketUniverse& universe) {
    universe.asOf = json.at("asOf").get<std::string>();
    universe.stockDefinition = json.at("stockDefinition").get<std::string>();
    universe.cryptoDefinition = json.at("cryptoDefinition").get<std::string>();
    universe.commodityDefinition = json.at("commodityDefinition").get<std::string>();
    universe.sources = json.at("sources").get<std::vector<std::string>>();
    universe.symbols = json.at("symbols").get<std::vector<MarketSymbol>>();
}

} // namespace quorla
