#pragma once

#include "Support/Json.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorla::AssetLogos {

struct Entry {
    std::string file;
    std::string source;
    std::optional<bool> needsDarkBackground;
};

using Entries = std::map<std::string, Entry, std::less<>>;

void to_json(Json& json, const Entry& entry);
void from_json(const Json& json, Entry& entry);

inline constexpr std::string_view kResourceName = "asset-logos.json";
inline constexpr std::string_view kFolder = "AssetLogos";

// The entries of one catalog file; empty when it is missing, unreadable or malformed.
Entries readCatalog(const std::filesystem::path& file);

// The shipped catalog by asset id, read once on first use.
const Entries& entries();

// The logo image of the asset, looked for in the app's logo folder, the core's logo folder and then
// the core's resource folder itself; absent without an entry, without a file, or when the entry's
// file name would leave its folder.
std::optional<std::filesystem::path> url(std::string_view assetID);
std::optional<std::filesystem::path> url(std::string_view assetID, const Entries& catalog);

} // namespace quorla::AssetLogos
