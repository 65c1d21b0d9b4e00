#include "Models/LegacyData.hpp"

#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/Json.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace orvanel {
namespace {

struct SqliteCloser {
    void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

SqliteHandle openDatabase(const std::filesystem::path& file, int flags) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    SqliteHandle handle(raw);
    if (result != SQLITE_OK) return nullptr;
    return handle;
}

bool backupDatabase(const std::filesystem::path& source, const std::filesystem::path& target) {
    const auto temporary = target.parent_path() / (target.filename().string() + ".legacy-copy");
    removeDatabaseFiles(temporary);
    bool copied = false;
    {
        auto from = openDatabase(source, SQLITE_OPEN_READONLY);
        auto to = openDatabase(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (from && to) {
            if (sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main")) {
                const int step = sqlite3_backup_step(backup, -1);
                copied = sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
            }
        }
    }
    std::error_code error;
    if (copied && !std::filesystem::exists(target, error)) {
        std::filesystem::rename(temporary, target, error);
        copied = !error;
    } else {
        copied = false;
    }
    if (!copied) removeDatabaseFiles(temporary);
    return copied;
}

} // namespace

void copyLegacyFiles(const DataLocations& locations) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(locations.storage, locations.legacy, error)) return;
    const auto database = locations.storage / "history.sqlite";
    const auto legacyDatabase = locations.legacy / "history.sqlite";
    if (fs::exists(database) || !fs::exists(legacyDatabase)) return;

    backupDatabase(legacyDatabase, database);
    for (const char* name :
         {"watchlist.json", "daily-refresh-settings.json", "daily-refresh-state.json", "daily-helper-version.txt"}) {
        const auto from = locations.legacy / name;
        if (!fs::exists(from, error)) continue;
        fs::copy_file(from, locations.storage / name, fs::copy_options::none, error); // an existing file stays
    }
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

void removeDatabaseFiles(const std::filesystem::path& database) {
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(database.string() + suffix, error);
}

std::string formatFileSize(std::int64_t bytes) {
    if (bytes <= 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    char buffer[64];
    if (bytes < 1'000'000)
        std::snprintf(buffer, sizeof buffer, "%.0f KB", std::round(static_cast<double>(bytes) / 1e3));
    else if (bytes < 1'000'000'000)
        std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(buffer, sizeof buffer, "%.2f GB", static_cast<double>(bytes) / 1e9);
    return buffer;
}

} // namespace orvanel
