#pragma once

#include "Models/DataLocations.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorla {
class HistoryStore;
}

namespace orvanel {

// The older folder's files besides its database, which a first start copies under the same names.
inline constexpr std::array<const char*, 4> kOlderFolderFiles{"watchlist.json", "daily-refresh-settings.json",
                                                              "daily-refresh-state.json", "daily-helper-version.txt"};

// Copies the older folder's files into `staging`, a folder of the caller's, when the older folder differs from
// the data directory and holds a database: the database as "history.sqlite" through SQLite's backup from a
// read-only open, so it is one consistent copy whatever -wal and -shm files lie beside it, and the other files
// of kOlderFolderFiles that it holds under their own names. Returns the names of those other files it copied, or
// nothing when it copied nothing. A database that another program keeps locked is waited for a few seconds; any
// file that cannot be copied throws DataError with the file and the reason, so that none of them is left behind
// unsaid. The older folder is never changed.
std::optional<std::vector<std::string>> copyLegacyFiles(const DataLocations& locations,
                                                        const std::filesystem::path& staging);

// Stores every non-demo asset of a legacy "history.json" when the file exists; throws on any failure.
void importLegacyHistory(quorla::HistoryStore& store, const std::filesystem::path& file);

// A byte count in decimal units, the way file sizes are shown ("Zero KB", "12 KB", "3.4 MB").
std::string formatFileSize(std::int64_t bytes);

} // namespace orvanel
