#pragma once

#include "Models/DataLocations.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorla {
class HistoryStore;
}

namespace orvanel {

// Copies the older folder's files into `staging`, a folder of the caller's, when the older folder differs from
// the data directory and holds a database: the database as "history.sqlite" through SQLite's backup from a
// read-only open, so it is one consistent copy whatever -wal and -shm files lie beside it, and the other files
// under their own names. A file that cannot be copied is skipped; returns whether the database was copied.
// The legacy folder is never changed.
bool copyLegacyFiles(const DataLocations& locations, const std::filesystem::path& staging);

// Stores every non-demo asset of a legacy "history.json" when the file exists; throws on any failure.
void importLegacyHistory(quorla::HistoryStore& store, const std::filesystem::path& file);

// A byte count in decimal units, the way file sizes are shown ("Zero KB", "12 KB", "3.4 MB").
std::string formatFileSize(std::int64_t bytes);

} // namespace orvanel
