#pragma once

#include "Store/SqliteConnection.hpp"

#include <string_view>

namespace quorla::HistorySchema {

inline constexpr int kCurrentVersion = 3;

// Each script reaches the version in its last line; they run in order, one per step.
extern const std::string_view kVersion1Script;
extern const std::string_view kVersion2Script;
extern const std::string_view kVersion3Script;

// Read-write opens only: WAL and foreign keys, then the schema brought forward to the current version.
// A newer schema is refused.
void prepare(const SqliteConnection& connection);

} // namespace quorla::HistorySchema
