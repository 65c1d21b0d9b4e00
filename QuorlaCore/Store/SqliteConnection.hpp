#pragma once

#include "Store/SqliteStatement.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

namespace quorla {

// Throws DataError "Local database: " followed by the connection's current error message. When a file let it
// down (it could not be opened, read, written or locked) the message goes on with the database's file and the
// system's reason: "Local database: disk I/O error (“/data/history.sqlite”: No space left on device)".
[[noreturn]] void throwLocalDatabaseError(sqlite3* db);

// Called before each call into the engine: a wait for a lock, and a failure's reason, take the lock call's error
// from errno, where one left by an earlier call of this thread must not count, nor a lock an earlier wait saw.
void forgetSystemError();

// The connection's last failure with the system's reason, without the file, for a caller that names the files
// itself: "disk I/O error: No space left on device". A backup's failure is on its destination, while the lock
// it waited for may be the source's: `waitedOn`.
std::string failureReason(sqlite3* db, sqlite3* waitedOn = nullptr);

// How a failure names the file it is about, after its own words: " (“<file>”: <reason>)", or " (“<file>”)"
// without a reason.
std::string aboutFile(const std::filesystem::path& file, const std::string& reason);

// One open SQLite connection, closed with the holder.
class SqliteConnection {
public:
    // Opens with the given flags. A failure throws DataError with the engine's message, the file and the
    // system's reason ("Unable to open database" when the engine gave no handle) and leaves nothing open.
    static SqliteConnection open(const std::filesystem::path& file, int flags);
    // Opens the file read-only as one that nothing changes while it is open: without locks, and without a log or
    // anything else made beside it. Failures throw as open's do.
    static SqliteConnection openUnchanging(const std::filesystem::path& file);

    sqlite3* get() const { return db_.get(); }
    void close() { db_.reset(); }

    // Waits up to `limit` for a lock another connection holds before a statement fails with "database is
    // locked"; a failure then says whether another process holds the lock or the system refused it (a
    // zero limit waits for nothing and still says why).
    void waitWhileBusy(std::chrono::milliseconds limit);

    // Runs one or more statements in one call.
    void execute(const std::string& sql) const;
    // Runs `sql` as execute does, also where SQLite refuses it at once instead of waiting for a lock: a connection
    // that holds a read lock and asks for a write lock that another connection holds (two switching a database's
    // journal at once) would wait on a holder that waits on it. Its failure lets go of the read lock, so it is run
    // again, within the limit of waitWhileBusy.
    void executeRetryingDeadlocks(const std::string& sql) const;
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
    struct BusyWait {
        sqlite3* db;
        std::chrono::milliseconds limit;
        std::chrono::steady_clock::time_point started{};
    };
    static int waitForLock(void* wait, int tries);
    explicit SqliteConnection(sqlite3* db);
    // Opens `name` (the file, or a URI of it); failures name the file.
    static SqliteConnection openNamed(const std::string& name, const std::filesystem::path& file, int flags);
    void rollback() const noexcept;

    // Declared first so that it outlives the connection whose handler points to it.
    std::unique_ptr<BusyWait> busyWait_;
    std::unique_ptr<sqlite3, Closer> db_;
};

} // namespace quorla
