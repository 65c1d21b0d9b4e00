#include "Store/HistoryStore.hpp"

#include "Store/DataError.hpp"
#include "Store/HistoryStoreDatabase.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/UnfinishedFile.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorla {
namespace {

constexpr double kMinimumSpacing = 10;
// However a slot was reached, no process waits more than a day for its next request.
constexpr double kLongestWait = 86400;

// A spacing or delay that is not a finite number counts as the minimum spacing.
double finiteOrDefault(double seconds) { return std::isfinite(seconds) ? seconds : kMinimumSpacing; }

double nextRequest(const HistoryStoreDatabase& database, double now) {
    auto statement = database.connection.prepare("SELECT next_request FROM provider_state WHERE provider='yahoo'");
    const double stored = statement.step() ? statement.columnDouble(0) : 0;
    return std::min(stored, now + kLongestWait);
}

void setNext(const HistoryStoreDatabase& database, double slot, double now) {
    auto statement = database.connection.prepare(
        "INSERT INTO provider_state VALUES('yahoo',?) ON CONFLICT(provider) DO UPDATE SET next_request=excluded.next_request");
    statement.bindDouble(1, std::min(slot, now + kLongestWait));
    statement.stepDone();
}

bool isStoreFile(const std::filesystem::path& destination, const std::filesystem::path& store) {
    if (standardizedStorePath(destination) == standardizedStorePath(store)) return true;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto file = store;
        file += suffix;
        std::error_code error;
        if (std::filesystem::equivalent(destination, file, error)) return true;
    }
    return false;
}

// The copy and the files the database engine keeps beside it while writing it.
constexpr const char* kCopyFileSuffixes[] = {"", "-journal", "-wal", "-shm"};

// mkstemp's six characters after the destination's hidden name, then nothing or a SQLite companion suffix.
bool isBackupTemporaryName(const std::string& name, const std::string& prefix) {
    if (!name.starts_with(prefix) || name.size() < prefix.size() + 6) return false;
    const auto random = std::string_view(name).substr(prefix.size(), 6);
    if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    const auto suffix = std::string_view(name).substr(prefix.size() + 6);
    return std::find(std::begin(kCopyFileSuffixes), std::end(kCopyFileSuffixes), suffix) != std::end(kCopyFileSuffixes);
}

// A file beside the destination that becomes the backup only once it is complete.
class PendingBackup {
public:
    explicit PendingBackup(const std::filesystem::path& destination) {
        removeLeftovers(destination);
        auto pattern = (destination.parent_path() / (hiddenPrefix(destination) + "XXXXXX")).string();
        descriptor_ = ::mkstemp(pattern.data());
        if (descriptor_ < 0) {
            const auto reason = std::generic_category().message(errno);
            const auto folder = destination.has_parent_path() ? destination.parent_path() : ".";
            throw DataError::invalid("Unable to open database backup." + aboutFile(folder, reason));
        }
        // Where the file system refuses locks it goes unlocked: no other backup takes it for abandoned there.
        lockIfFree(descriptor_);
        path_ = pattern;
        // A process ended by a signal part-way removes them rather than leave a hidden copy in the user's folder.
        try {
            for (const char* suffix : kCopyFileSuffixes) unfinished_.emplace_back(path_.string() + suffix);
        } catch (...) {
            discard();
            throw;
        }
    }
    ~PendingBackup() { discard(); }
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void moveTo(const std::filesystem::path& destination) {
        std::error_code error;
        std::filesystem::rename(path_, destination, error);
        if (error) throw DataError::invalid("Database backup failed." + aboutFile(destination, error.message()));
        path_.clear();
        unfinished_.clear();
    }

private:
    static std::string hiddenPrefix(const std::filesystem::path& destination) {
        return "." + destination.filename().string() + ".";
    }

    // Temporary files and journals that earlier backups to this destination left when they were killed.
    static void removeLeftovers(const std::filesystem::path& destination) {
        const auto prefix = hiddenPrefix(destination);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(destination.parent_path(), error)) {
            const auto name = entry.path().filename().string();
            if (!isBackupTemporaryName(name, prefix)) continue;
            if (mayBeHeldByAWriter(entry.path().parent_path() / name.substr(0, prefix.size() + 6))) continue;
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }

    void discard() noexcept {
        if (!path_.empty()) {
            std::error_code error;
            for (const char* suffix : kCopyFileSuffixes) std::filesystem::remove(path_.string() + suffix, error);
        }
        unfinished_.clear();
        if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    }

    std::filesystem::path path_;
    int descriptor_ = -1;
    std::vector<UnfinishedFile> unfinished_;
};

struct ConnectionCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};

// Copies every page of source into the file and leaves it a closed, self-contained database. Failures name the
// backup the user chose, not the hidden file that becomes it.
void copyDatabase(sqlite3* source, const std::filesystem::path& file, const std::filesystem::path& backupFile) {
    sqlite3* handle = nullptr;
    forgetSystemError();
    const int opened = sqlite3_open(file.c_str(), &handle);
    std::unique_ptr<sqlite3, ConnectionCloser> copy(handle);
    // The engine reports a failure of either side on the copy's connection; the source's may be a lock it waited for.
    const auto failed = [&](const char* sentence) {
        return DataError::invalid(sentence + aboutFile(backupFile, copy ? failureReason(copy.get(), source) : ""));
    };
    if (opened != SQLITE_OK) throw failed("Unable to open database backup.");

    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source, "main");
    if (!backup) throw failed("Unable to initialize database backup.");
    forgetSystemError();
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) throw failed("Database backup failed.");

    forgetSystemError();
    if (sqlite3_exec(copy.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw failed("Cannot finalize the standalone database backup.");
    forgetSystemError();
    if (sqlite3_close(copy.get()) != SQLITE_OK) throw failed("Database backup failed.");
    copy.release();
}

// `check` runs on the finished copy before it takes the destination's name; it throws to refuse it.
void backUp(sqlite3* source, const std::filesystem::path& destination, const std::function<void()>& check = {}) {
    PendingBackup pending(destination);
    copyDatabase(source, pending.path(), destination);
    if (check) check();
    pending.moveTo(destination);
}

// A database file whose connection waits this long for a writer's lock, as a read-only store does.
constexpr auto kSourceLockWait = std::chrono::seconds(5);

// A source that cannot be read fails the backup naming the source itself: the engine would report it on the copy.
void requireReadable(const SqliteConnection& source) {
    forgetSystemError();
    if (sqlite3_exec(source.get(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
        throwLocalDatabaseError(source.get());
}

// What changes when a file is written or replaced; nothing when it cannot be looked at.
struct WriteStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified, modifiedNanoseconds, changed, changedNanoseconds;
    bool operator==(const WriteStamp&) const = default;
};

std::optional<WriteStamp> writeStamp(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return WriteStamp{status.st_dev,         status.st_ino,          status.st_size,        status.st_mtim.tv_sec,
                      status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

// Whether a log or a journal lies beside the database: commits that only the engine, under its locks, reads into a
// copy. One that cannot be looked at counts as there.
bool hasLogOrJournal(const std::filesystem::path& database) {
    for (const char* suffix : {"-wal", "-journal"}) {
        std::error_code error;
        if (std::filesystem::exists(database.string() + suffix, error) || error) return true;
    }
    return false;
}

} // namespace

void HistoryStore::log(const std::string& symbol, const std::string& status, const std::string& message) {
    std::lock_guard lock(database_->lock);
    auto statement = database_->connection.prepare(
        "INSERT INTO ingestion_log VALUES(?,?,?,?) ON CONFLICT(asset_id) DO UPDATE SET "
        "status=excluded.status,message=excluded.message,updated_at=excluded.updated_at");
    statement.bindText(1, symbol);
    statement.bindText(2, status);
    statement.bindText(3, message);
    statement.bindDouble(4, Date::now().unixSeconds());
    statement.stepDone();
}

double HistoryStore::reserveRequest(double gap, Date now) {
    const double t = now.unixSeconds();
    std::lock_guard lock(database_->lock);
    return database_->connection.inImmediateTransaction([&] {
        const double slot = std::max(nextRequest(*database_, t), t);
        setNext(*database_, slot + std::max(finiteOrDefault(gap), kMinimumSpacing), t);
        return std::max(slot - t, 0.0);
    });
}

void HistoryStore::deferRequests(double seconds, Date now) {
    const double t = now.unixSeconds();
    std::lock_guard lock(database_->lock);
    database_->connection.inImmediateTransaction(
        [&] { setNext(*database_, std::max(nextRequest(*database_, t), t + finiteOrDefault(seconds)), t); });
}

std::int64_t HistoryStore::dataVersion() const {
    std::lock_guard lock(database_->lock);
    auto statement = database_->connection.prepare("PRAGMA data_version");
    if (!statement.step()) statement.fail();
    return statement.columnInt64(0);
}

void HistoryStore::backup(const std::filesystem::path& destination) const {
    if (isStoreFile(destination, url())) throw DataError::invalid("Choose a different backup path.");
    std::lock_guard lock(database_->lock);
    backUp(database_->connection.get(), destination);
}

void HistoryStore::backup(const std::filesystem::path& database, const std::filesystem::path& destination) {
    if (isStoreFile(destination, database)) throw DataError::invalid("Choose a different backup path.");
    if (hasLogOrJournal(database)) {
        auto source = SqliteConnection::open(database, SQLITE_OPEN_READONLY);
        source.waitWhileBusy(kSourceLockWait);
        requireReadable(source);
        backUp(source.get(), destination);
        return;
    }
    // Otherwise the file holds every commit. It is read as it is, with nothing made beside it (its folder may take
    // no new file), and so without locks: the copy counts only if nothing wrote the file meanwhile.
    const auto before = writeStamp(database);
    auto source = SqliteConnection::openUnchanging(database);
    requireReadable(source);
    backUp(source.get(), destination, [&] {
        if (!before || writeStamp(database) != before || hasLogOrJournal(database))
            throw DataError::invalid("Database backup failed." +
                                     aboutFile(database, "it was written while it was copied"));
    });
}

} // namespace quorla
