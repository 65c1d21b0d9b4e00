#include "Models/LegacyData.hpp"

#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/DoubleFormat.hpp"
#include "Support/Json.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

namespace orvanel {

bool copyLegacyFiles(const DataLocations& locations, const std::filesystem::path& staging) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(locations.storage, locations.legacy, error)) return false;
    const auto legacyDatabase = locations.legacy / "history.sqlite";
    if (!fs::exists(legacyDatabase)) return false;

    bool copied = true;
    try {
        quorla::HistoryStore(legacyDatabase, true).backup(staging / "history.sqlite");
    } catch (const std::exception&) {
        // An unreadable legacy database is left behind; start-up goes on without it.
        copied = false;
    }
    for (const char* name :
         {"watchlist.json", "daily-refresh-settings.json", "daily-refresh-state.json", "daily-helper-version.txt"}) {
        const auto from = locations.legacy / name;
        if (!fs::exists(from, error)) continue;
        // A copy cut short stays out of the data directory.
        if (!fs::copy_file(from, staging / name, fs::copy_options::none, error)) fs::remove(staging / name, error);
    }
    return copied;
}

void importLegacyHistory(quorla::HistoryStore& store, const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw quorla::DataError::invalid("The legacy history file could not be read");
    std::ostringstream text;
    text << stream.rdbuf();
    std::vector<quorla::Asset> assets;
    try {
        assets = quorla::Json::parse(text.str()).get<std::vector<quorla::Asset>>();
    } catch (const std::exception& exception) {
        throw quorla::DataError::invalid(std::string("The legacy history file could not be decoded: ") +
                                         exception.what());
    }
    for (const auto& asset : assets)
        if (!asset.isDemo) store.replace(asset, false);
}

std::string formatFileSize(std::int64_t bytes) {
    if (bytes <= 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    if (bytes < 1'000'000) return quorla::formatFixed("%.0f KB", std::round(static_cast<double>(bytes) / 1e3));
    if (bytes < 1'000'000'000) return quorla::formatFixed("%.1f MB", static_cast<double>(bytes) / 1e6);
    return quorla::formatFixed("%.2f GB", static_cast<double>(bytes) / 1e9);
}

} // namespace orvanel
