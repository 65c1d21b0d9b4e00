#pragma once

#include "Store/SqliteStatement.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

namespace quorla {

// Throws DataError "Local database: " followed by the connection's current error message.
[[noreturn]] void throwLocalDatabaseError(sqlite3* db);

// One open SQLite connection, closed with the holder.
class SqliteConnection {
public:
    // Opens with the given flags. A failure throws DataError with the engine's message alone
    // ("Unable to open database" when the engine gave no handle) and leaves nothing open.
    static SqliteConnection open(const std::filesystem::path& file, int flags);

    sqlite3* get() const { return db_.get(); }
    void close() { db_.reset(); }

    // Runs one or more statements in one call.
    void execute(const std::string& sql) const;
    // Prepares the whole text; a failure, or text without a statement, throws.
    SqliteStatement prepare(const std::string& sql) const;

    // Runs body between "BEGIN IMMEDIATE" and "COMMIT". After the transaction began, any error rolls
    // back (a failing rollback is ignored) and the first error is rethrown; a failed BEGIN is thrown as is.
    template <class Body>
    decltype(auto) inImmediateTransaction(Body&& body) const {
        execute("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
                body();
                execute("COMMIT");
            } else {
                auto result = body();
                execute("COMMIT");
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
    };
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    void rollback() const noexcept;

    std::unique_ptr<sqlite3, Closer> db_;
};

} // namespace quorla
