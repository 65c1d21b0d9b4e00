#pragma once

// Internal to the history store: the connection, its lock and the row steps that every HistoryStore
// operation is built from. Only HistoryStore's own source files include this header.

#include "Store/Asset.hpp"
#include "Store/SqliteConnection.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorla {

// A database path as compared with another: absolute, without "." or "..".
inline std::filesystem::path standardizedStorePath(const std::filesystem::path& url) {
    return std::filesystem::absolute(url).lexically_normal();
}

class HistoryStoreDatabase {
public:
    // Opens the file and, for read-write, brings its schema to the current version.
    HistoryStoreDatabase(std::filesystem::path url, bool readOnly);

    const std::filesystem::path url;
    // Serialises the public operations of one store; not re-entrant, so operations never call each other.
    std::mutex lock;
    SqliteConnection connection;

    // The steps below run under the caller's lock and, for writes, inside its transaction.
    std::optional<Asset> readAsset(const std::string& id) const;
    std::vector<Asset> allMetadata() const;
    std::vector<std::string> allIDs() const;
    bool isPersonal(const std::string& id) const;
    // Replaces the asset's metadata row and all its bars.
    void writeAsset(const Asset& asset) const;

    // The asset's JSON object with an empty "bars" array, compact: the `metadata` column.
    static std::string encodeMetadata(const Asset& asset);
    // A `metadata` value as an asset without bars; throws the JSON reader's error.
    static Asset decodeMetadata(std::string_view text);
};

} // namespace quorla
