/*
 * Brings a SQLite database's schema up to version 3 by running three scripts in order, starting
 * after the stored user_version. Each script creates its tables only if they are missing and sets
 * user_version in its last statement. A database at version v therefore runs only the scripts
 * after v, and a fresh file, at 0, runs all three.
 */
#include "Store/HistorySchema.hpp"

#include "Store/DataError.hpp"

#include <string>

namespace quorla::HistorySchema {

// Assets keyed by id with JSON metadata. Bars are keyed by (asset, day) and deleted with their
// asset. The script also creates the last import status per asset and the shared next-request time
// per provider.
const std::string_view kVersion1Script =
    "CREATE TABLE IF NOT EXISTS assets(id TEXT PRIMARY KEY, metadata TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS daily_prices(\n"
    "  asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,\n"
    "  day INTEGER NOT NULL, close REAL NOT NULL, open REAL, high REAL, low REAL,\n"
    "  raw_close REAL, adjusted_close REAL, volume REAL,\n"
    "  PRIMARY KEY(asset_id, day)\n"
    ") WITHOUT ROWID;\n"
    "CREATE TABLE IF NOT EXISTS ingestion_log(\n"
    "  asset_id TEXT PRIMARY KEY, status TEXT NOT NULL, message TEXT NOT NULL, updated_at REAL NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS provider_state(provider TEXT PRIMARY KEY, next_request REAL NOT NULL);\n"
    "PRAGMA user_version=1;";

// The archive revision of each asset the shared archive manages; the row goes when its asset is
// deleted.
const std::string_view kVersion2Script =
    "CREATE TABLE IF NOT EXISTS shared_revisions(asset_id TEXT PRIMARY KEY REFERENCES assets(id) ON DELETE "
    "CASCADE, revision TEXT NOT NULL); PRAGMA user_version=2;";

// A row here marks the asset personal. Only the row's presence matters.
const std::string_view kVersion3Script =
    "CREATE TABLE IF NOT EXISTS personal_assets(asset_id TEXT PRIMARY KEY REFERENCES assets(id) ON DELETE "
    "CASCADE); PRAGMA user_version=3;";

namespace {

int userVersion(const SqliteConnection& connection) {
    auto statement = connection.prepare("PRAGMA user_version");
    if (!statement.step()) statement.fail();
    return statement.columnInt(0);
}

} // namespace

void prepare(const SqliteConnection& connection) {
    // Start-ups that open a database without a log at once each switch it, and SQLite refuses all but one at once.
    connection.executeRetryingDeadlocks("PRAGMA journal_mode=WAL");
    // Foreign keys must be on for the ON DELETE CASCADE clauses to remove bars, revisions and
    // personal marks.
    connection.execute("PRAGMA foreign_keys=ON");
    const int version = userVersion(connection);
    // A schema newer than this code is refused before any script runs.
    if (version > kCurrentVersion) throw DataError::invalid("This database requires a newer version of Orvanel.");
    // Version 1 runs scripts 2 and 3, version 2 runs only 3, and version 3 runs none.
    if (version == 0) connection.execute(std::string(kVersion1Script));
    if (version <= 1) connection.execute(std::string(kVersion2Script));
    if (version <= 2) connection.execute(std::string(kVersion3Script));
}

} // namespace quorla::HistorySchema
