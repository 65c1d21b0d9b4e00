/*
 * Decides whether an asset is a stablecoin by looking it up in a catalog of provider ids and
 * symbols read from the stablecoins.json resource. The catalog is held in one process-wide
 * optional guarded by a mutex. Once it is filled, an atomic pointer to it is published, so later
 * readers skip the lock. load() or loadOrExit() fill it at start; otherwise excludes() fills it on
 * first use and aborts if it cannot be read.
 */
#include "Store/StablecoinPolicy.hpp"

#include "Store/Asset.hpp"
#include "Store/DataError.hpp"
#include "Support/ResourceLocator.hpp"
#include "Support/UnicodeText.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace quorla::StablecoinPolicy {
namespace {

std::mutex catalogMutex;
std::optional<Catalog> sharedCatalog;
// Set once the catalog is loaded, so readers on any thread skip the mutex afterwards.
std::atomic<const Catalog*> loadedCatalog{nullptr};

std::string_view droppingSuffix(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

std::unordered_set<std::string> textSet(const Json& json, const char* key) {
    const auto values = json.at(key).get<std::vector<std::string>>();
    return {values.begin(), values.end()};
}

// The caller holds catalogMutex. The pointer is stored with release only after the optional is
// filled, so any thread that acquires it sees a complete catalog. If findCatalog throws, nothing
// is stored and the next call tries again.
void loadLocked() {
    if (sharedCatalog) return;
    sharedCatalog = findCatalog();
    loadedCatalog.store(&*sharedCatalog, std::memory_order_release);
}

// Executables load the catalog at start; reaching this fallback with a broken catalog is fatal.
const Catalog& catalog() {
    if (const auto* loaded = loadedCatalog.load(std::memory_order_acquire)) return *loaded;
    std::lock_guard lock(catalogMutex);
    try {
        loadLocked();
    } catch (const DataError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::fflush(stderr);
        std::abort();
    }
    return *sharedCatalog;
}

} // namespace

// Drops the suffixes in this order, so "usdc-cg-usd" becomes "USDC-CG" and then "USDC", while
// "USDC-USD-CG" becomes only "USDC-USD".
std::string normalized(std::string_view symbol) {
    const auto upper = uppercased(trimmingWhitespace(symbol));
    return std::string(droppingSuffix(droppingSuffix(upper, "-USD"), "-CG"));
}

// Applies only to crypto. The provider id is matched lowercased against providerIDs. Then the
// normalised symbol is checked, and last the normalised provider id, also against symbols.
bool Catalog::excludes(AssetClass category, std::string_view symbol,
                       const std::optional<std::string>& providerID) const {
    if (category != AssetClass::crypto) return false;
    if (providerID && providerIDs.contains(lowercased(*providerID))) return true;
    if (symbols.contains(normalized(symbol))) return true;
    return providerID && symbols.contains(normalized(*providerID));
}

Catalog readCatalog(const std::filesystem::path& file) {
    const auto json = ResourceLocator::readJson(file);
    if (!json) throw DataError::invalid("The stablecoin catalog " + file.string() + " cannot be read as JSON.");
    try {
        // A missing key or a non-text element throws a json exception from textSet, which is
        // turned into a DataError naming the file.
        return Catalog{textSet(*json, "providerIDs"), textSet(*json, "symbols")};
    } catch (const nlohmann::json::exception&) {
        throw DataError::invalid("The stablecoin catalog " + file.string() +
                                 " must hold the text arrays \"providerIDs\" and \"symbols\".");
    }
}

Catalog findCatalog() {
    const auto file = ResourceLocator::find(kResourceName);
    if (!file)
        throw DataError::invalid("The stablecoin catalog " + std::string(kResourceName) + " was not found in " +
                                 ResourceLocator::appDirectory().string() + " or " +
                                 ResourceLocator::coreDirectory().string() + ".");
    return readCatalog(*file);
}

void load() {
    std::lock_guard lock(catalogMutex);
    loadLocked();
}

void loadOrExit() {
    try {
        load();
    } catch (const DataError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        // Unlike the first-use fallback, this path exits with status 1 instead of aborting.
        std::exit(EXIT_FAILURE);
    }
}

bool excludes(AssetClass category, std::string_view symbol, const std::optional<std::string>& providerID) {
    return catalog().excludes(category, symbol, providerID);
}

} // namespace quorla::StablecoinPolicy

namespace quorla {

// The asset's providerSymbol serves as the provider id in the lookup.
bool Asset::isStablecoin() const { return StablecoinPolicy::excludes(category, symbol, providerSymbol); }

} // namespace quorla
