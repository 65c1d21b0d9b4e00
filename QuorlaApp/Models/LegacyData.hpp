#pragma once

#include "Models/DataLocations.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorla {
class HistoryStore;
}

namespace orvanel {

// Copies the older folder's database and files into a data directory that has no database yet.
// The database goes through SQLite's backup from a read-only open, so it is one consistent copy
// whatever -wal and -shm files lie beside it; files already present are never overwritten, and a
// file that cannot be copied is skipped. The legacy folder is never changed.
void copyLegacyFiles(const DataLocations& locations);

// Stores every non-demo asset of a legacy "history.json" when the file exists; throws on any failure.
void importLegacyHistory(quorla::HistoryStore& store, const std::filesystem::path& file);

// Removes a database file with its -wal, -shm and journal companions.
void removeDatabaseFiles(const std::filesystem::path& database);

// A byte count in decimal units, the way file sizes are shown ("Zero KB", "12 KB", "3.4 MB").
std::string formatFileSize(std::int64_t bytes);

} // namespace orvanel
