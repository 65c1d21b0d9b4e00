#include "Store/SqliteConnection.hpp"

#include "Store/DataError.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace quorla {
namespace {

// The error of the last lock that a wait on this thread saw refused, and the connection it was for. SQLite
// keeps no system error for a lock it could not take, yet a refusal (a file system without locks) and
// another process's lock both end as "database is locked".
thread_local struct {
    sqlite3* db = nullptr;
    int error = 0;
} lastRefusedLock;

std::string systemMessage(int error) { return std::generic_category().message(error); }

// Errors that only a lock call gives, when the system refuses locks rather than another process holding one.
bool refusesLocks(int error) { return error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP; }

// Errors with which a lock call reports that another process holds the lock.
bool heldElsewhere(int error) { return error == EAGAIN || error == EACCES; }

// The error of the lock call behind a "database is locked" on `db` (or on `waitedOn`, the connection whose wait
// ended it): the one its wait recorded, else `error`, errno as the failed call left it, which tells only of a
// refusal (the write-ahead log's locks are tried again without a wait). 0 where no lock call failed with an error
// of a lock: where a connection of this process holds the lock, SQLite refuses it without asking the system, and
// errno is what some other call left.
int lockError(sqlite3* db, sqlite3* waitedOn, int error) {
    if ((lastRefusedLock.db == db || lastRefusedLock.db == waitedOn) && lastRefusedLock.error != 0) {
        const int recorded = lastRefusedLock.error;
        return refusesLocks(recorded) || heldElsewhere(recorded) ? recorded : 0;
    }
    return refusesLocks(error) ? error : 0;
}

// Why a file let the connection down, when the engine's code says one did; empty otherwise. `waitedOn` is
// another connection whose wait for a lock may have ended it (a backup's source); `error` is errno as the
// failed call left it.
std::string systemReason(sqlite3* db, sqlite3* waitedOn, int error) {
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        if (const int systemError = sqlite3_system_errno(db)) return systemMessage(systemError);
        return {};
    case SQLITE_BUSY:
    case SQLITE_PROTOCOL: {
        const int lock = lockError(db, waitedOn, error);
        if (heldElsewhere(lock)) return "another process holds a lock on it";
        return lock ? systemMessage(lock) : std::string();
    }
    default:
        return {};
    }
}

bool isAboutTheFile(sqlite3* db) {
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_PROTOCOL:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

std::string describeFailure(sqlite3* db, const std::filesystem::path& file, int error) {
    std::string text = sqlite3_errmsg(db);
    if (!isAboutTheFile(db) || file.empty()) return text;
    return text + aboutFile(file, systemReason(db, db, error));
}

} // namespace

void forgetSystemError() {
    errno = 0;
    lastRefusedLock = {};
}

std::string aboutFile(const std::filesystem::path& file, const std::string& reason) {
    return " (\u201c" + file.string() + "\u201d" + (reason.empty() ? "" : ": " + reason) + ")";
}

std::string failureReason(sqlite3* db, sqlite3* waitedOn) {
    const auto reason = systemReason(db, waitedOn ? waitedOn : db, errno);
    return std::string(sqlite3_errmsg(db)) + (reason.empty() ? "" : ": " + reason);
}

void throwLocalDatabaseError(sqlite3* db) {
    const int error = errno;
    const char* file = sqlite3_db_filename(db, "main");
    throw DataError::invalid("Local database: " +
                             describeFailure(db, file ? std::filesystem::path(file) : std::filesystem::path(), error));
}

SqliteConnection::SqliteConnection(sqlite3* db) : db_(db) {}

SqliteConnection SqliteConnection::open(const std::filesystem::path& file, int flags) {
    return openNamed(file.string(), file, flags);
}

SqliteConnection SqliteConnection::openUnchanging(const std::filesystem::path& file) {
    std::string uri = "file://";
    for (const unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return openNamed(uri + "?immutable=1", file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

SqliteConnection SqliteConnection::openNamed(const std::string& name, const std::filesystem::path& file, int flags) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(name.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        const int error = errno;
        const std::string message = handle ? describeFailure(handle, file, error) : "Unable to open database";
        sqlite3_close_v2(handle);
        throw DataError::invalid(message);
    }
    return SqliteConnection(handle);
}

int SqliteConnection::waitForLock(void* context, int tries) {
    // Called right after the lock call failed, so errno is still its error; the next try sets its own.
    const int error = std::exchange(errno, 0);
    lastRefusedLock = {static_cast<BusyWait*>(context)->db, error};
    // A system that refuses locks (a file system without them) refuses them all the same later.
    if (refusesLocks(error)) return 0;
    auto& wait = *static_cast<BusyWait*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) wait.started = now;
    const auto left = wait.started + wait.limit - now;
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    // The holder mostly finishes within moments, so the first tries come soon.
    const auto pause = std::chrono::milliseconds(std::min(1 << std::min(tries, 5), 25));
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
    return 1;
}

void SqliteConnection::waitWhileBusy(std::chrono::milliseconds limit) {
    busyWait_ = std::make_unique<BusyWait>(BusyWait{get(), limit});
    sqlite3_busy_handler(get(), waitForLock, busyWait_.get());
}

void SqliteConnection::execute(const std::string& sql) const {
    forgetSystemError();
    if (sqlite3_exec(get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) throwLocalDatabaseError(get());
}

void SqliteConnection::executeRetryingDeadlocks(const std::string& sql) const {
    const auto deadline =
        std::chrono::steady_clock::now() + (busyWait_ ? busyWait_->limit : std::chrono::milliseconds(0));
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(25))) {
        forgetSystemError();
        if (sqlite3_exec(get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return;
        // A system that refuses locks refuses them all the same later.
        if ((sqlite3_errcode(get()) & 0xff) != SQLITE_BUSY || refusesLocks(lockError(get(), nullptr, errno)) ||
            std::chrono::steady_clock::now() >= deadline)
            throwLocalDatabaseError(get());
        std::this_thread::sleep_for(pause);
    }
}

SqliteStatement SqliteConnection::prepare(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    forgetSystemError();
    const int result = sqlite3_prepare_v2(get(), sql.c_str(), -1, &statement, nullptr);
    SqliteStatement holder(statement);
    if (result != SQLITE_OK || !statement) throwLocalDatabaseError(get());
    return holder;
}

void SqliteConnection::rollback() const noexcept { sqlite3_exec(get(), "ROLLBACK", nullptr, nullptr, nullptr); }

} // namespace quorla
