#include "Models/LegacyData.hpp"

#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/SqliteConnection.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/DoubleFormat.hpp"
#include "Support/Json.hpp"

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace orvanel {

namespace {

namespace fs = std::filesystem;

// An older version still open on its database holds it while it writes; one that never lets go fails the start.
constexpr auto kOlderDatabaseWait = std::chrono::seconds(5);

// Whether the older folder holds `file`; one that cannot be looked at is not taken as missing.
bool holds(const fs::path& file) {
    std::error_code error;
    const bool present = fs::exists(file, error);
    if (error)
        throw quorla::DataError::invalid("The older file \u201c" + file.string() + "\u201d cannot be read (" +
                                         error.message() + ")");
    return present;
}

void copyOlderDatabase(const fs::path& from, const fs::path& to) {
    std::optional<quorla::SqliteConnection> source, copy;
    const auto failed = [&] {
        return quorla::DataError::invalid("The older database \u201c" + from.string() + "\u201d could not be copied (" +
                                          quorla::failureReason(copy->get(), source->get()) + ")");
    };
    try {
        source = quorla::SqliteConnection::open(from, SQLITE_OPEN_READONLY);
        copy = quorla::SqliteConnection::open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (const quorla::DataError& error) {
        throw quorla::DataError::invalid("The older database \u201c" + from.string() + "\u201d could not be copied: " +
                                         error.what());
    }
    source->waitWhileBusy(kOlderDatabaseWait);
    // Nothing else opens the copy, so a lock refused on it is the file system's doing.
    copy->waitWhileBusy(std::chrono::milliseconds(0));
    sqlite3_backup* backup = sqlite3_backup_init(copy->get(), "main", source->get(), "main");
    if (!backup) throw failed();
    quorla::forgetSystemError();
    sqlite3_backup_step(backup, -1);
    // Leaves the step's error, if any, on the copy's connection.
    if (sqlite3_backup_finish(backup) != SQLITE_OK) throw failed();
}

} // namespace

std::optional<std::vector<std::string>> copyLegacyFiles(const DataLocations& locations,
                                                        const std::filesystem::path& staging) {
    std::error_code error;
    if (fs::equivalent(locations.storage, locations.legacy, error)) return std::nullopt;
    const auto legacyDatabase = locations.legacy / "history.sqlite";
    if (!holds(legacyDatabase)) return std::nullopt;

    copyOlderDatabase(legacyDatabase, staging / "history.sqlite");
    std::vector<std::string> copied;
    for (const char* name : kOlderFolderFiles) {
        const auto from = locations.legacy / name;
        if (!holds(from)) continue;
        try {
            // Whole or not at all, and on the disk before it takes a name in the data folder.
            quorla::copyFileAtomically(from, staging / name);
        } catch (const fs::filesystem_error& failure) {
            throw quorla::DataError::invalid("The older file \u201c" + from.string() + "\u201d could not be copied (" +
                                             failure.code().message() + ")");
        }
        copied.emplace_back(name);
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
