/*
 * Loads the logo catalog that maps asset ids to image file names, and resolves an id to an
 * existing image file. entries reads the shipped catalog once, on first use, and the one-argument
 * url resolves against it; the two-argument form takes any catalog.
 */
#include "Store/AssetLogos.hpp"

#include "Support/ResourceLocator.hpp"

namespace quorla::AssetLogos {

void to_json(Json& json, const Entry& entry) {
    json = Json::object();
    json["file"] = entry.file;
    json["source"] = entry.source;
    putOptional(json, "needsDarkBackground", entry.needsDarkBackground);
}

void from_json(const Json& json, Entry& entry) {
    entry.file = json.at("file").get<std::string>();
    entry.source = json.at("source").get<std::string>();
    entry.needsDarkBackground = getOptional<bool>(json, "needsDarkBackground");
}

Entries readCatalog(const std::filesystem::path& file) {
    const auto json = ResourceLocator::readJson(file);
    if (!json) return {};
    // A catalog without an `entries` key or with wrong types yields an empty map.
    try {
        return json->at("entries").get<Entries>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

const Entries& entries() {
    // A function-local static, so the file is read once even with concurrent first calls, and a
    // missing file is never retried.
    static const Entries shipped = [] {
        const auto file = ResourceLocator::find(kResourceName);
        return file ? readCatalog(*file) : Entries{};
    }();
    return shipped;
}

std::optional<std::filesystem::path> url(std::string_view assetID) { return url(assetID, entries()); }

std::optional<std::filesystem::path> url(std::string_view assetID, const Entries& catalog) {
    // Entries compares with std::less<>, so the string_view is looked up without building a
    // std::string.
    const auto entry = catalog.find(assetID);
    if (entry == catalog.end()) return std::nullopt;
    const auto& file = entry->second.file;
    if (file.find('/') != std::string::npos || file.find("..") != std::string::npos) return std::nullopt;
    const auto core = ResourceLocator::coreDirectory();
    for (const auto& candidate :
         {ResourceLocator::appDirectory() / kFolder / file, core / kFolder / file, core / file}) {
        std::error_code error;
        // The error_code overload does not throw; a failed check moves on to the next folder.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

} // namespace quorla::AssetLogos
