#pragma once

#include "Store/AssetClass.hpp"
#include "Support/Json.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quorla::StablecoinPolicy {

// The two lists of stablecoins.json: lowercase provider ids and normalised uppercase symbols.
struct Catalog {
    std::unordered_set<std::string> providerIDs;
    std::unordered_set<std::string> symbols;

    bool excludes(AssetClass category, std::string_view symbol, const std::optional<std::string>& providerID) const;
};

inline constexpr std::string_view kResourceName = "stablecoins.json";

// Trimmed, uppercased, without a trailing "-USD" and then without a trailing "-CG".
std::string normalized(std::string_view symbol);

// Reads one catalog file; throws DataError naming the file when it is unreadable or malformed.
Catalog readCatalog(const std::filesystem::path& file);

// Reads the first stablecoins.json among the resources; throws DataError naming where it looked
// when there is none, or naming the file found when it is broken (the other copy is not tried).
Catalog findCatalog();

// Loads the shipped catalog once for the whole process; later calls do nothing. Throws DataError
// naming where it looked. Executables call this (or loadOrExit) at start, before any worker runs.
void load();
// load(), or the message on standard error and exit status 1.
void loadOrExit();

// Whether the asset is a stablecoin and stays out of screening. Loads the catalog on first use;
// a missing or broken catalog then stops the process.
bool excludes(AssetClass category, std::string_view symbol, const std::optional<std::string>& providerID);

} // namespace quorla::StablecoinPolicy
