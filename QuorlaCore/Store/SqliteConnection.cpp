#include "Store/SqliteConnection.hpp"

#include "Store/DataError.hpp"

namespace quorla {

void throwLocalDatabaseError(sqlite3* db) {
    throw DataError::invalid(std::string("Local database: ") + sqlite3_errmsg(db));
}

SqliteConnection SqliteConnection::open(const std::filesystem::path& file, int flags) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        const std::string message = handle ? sqlite3_errmsg(handle) : "Unable to open database";
        sqlite3_close_v2(handle);
        throw DataError::invalid(message);
    }
    return SqliteConnection(handle);
}

void SqliteConnection::execute(const std::string& sql) const {
    if (sqlite3_exec(get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) throwLocalDatabaseError(get());
}

SqliteStatement SqliteConnection::prepare(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(get(), sql.c_str(), -1, &statement, nullptr);
    SqliteStatement holder(statement);
    if (result != SQLITE_OK || !statement) throwLocalDatabaseError(get());
    return holder;
}

void SqliteConnection::rollback() const noexcept { sqlite3_exec(get(), "ROLLBACK", nullptr, nullptr, nullptr); }

} // namespace quorla
