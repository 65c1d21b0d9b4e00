#include "Models/FirstStart.hpp"

#include "Models/LegacyData.hpp"
#include "Store/DataError.hpp"
#include "Store/HistoryStore.hpp"
#include "Store/SqliteConnection.hpp"
#include "Support/AtomicFile.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBuildingFolder = ".first-start";

[[noreturn]] void fail(const char* what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

// Whether the name is taken, also by a link that leads nowhere.
bool isTaken(const fs::path& name) {
    std::error_code error;
    return fs::exists(fs::symlink_status(name, error));
}

// Whether this start put the file in its own folder; one that cannot be looked at fails the start.
bool isStaged(const fs::path& file) {
    std::error_code error;
    const bool staged = fs::exists(fs::symlink_status(file, error));
    if (error && error != std::errc::no_such_file_or_directory) fail("Cannot read", file, error.value());
    return staged;
}

// Puts a file, or the names in a folder, on the disk.
void flush(const fs::path& path) {
    const int fd = quorla::retryingInterruptions([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) fail("Cannot open", path, errno);
    const int synced = quorla::retryingInterruptions([&] { return ::fsync(fd); });
    const int error = errno;
    ::close(fd);
    if (synced != 0) fail("Cannot write", path, error);
}

std::string quoted(const fs::path& path) { return "\u201c" + path.string() + "\u201d"; }

// The folder a first start builds in, held through an flock on it until it is removed: a second first start
// waits for it, and whatever is found in it once held was left by a first start that was killed.
class BuildingFolder {
public:
    // Waits up to `wait` while another process holds the folder; nothing once the database is in place.
    static std::optional<BuildingFolder> take(const DataLocations& locations, std::chrono::steady_clock::duration wait) {
        const auto path = locations.storage / kBuildingFolder;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        const auto refused = [&](const std::string& what) {
            return quorla::DataError::invalid("The data folder " + quoted(locations.storage) +
                                              " cannot be set up: " + quoted(path) + " " + what);
        };
        const auto because = [](int error) { return "(" + std::generic_category().message(error) + ")"; };
        // Each round after the first follows another start-up that removed the folder meanwhile, or a call
        // interrupted by a signal; a few of them is all there can be, so anything more is a fault to report.
        for (int round = 0;; ++round) {
            const bool mayRetry = round < kMaxRounds && std::chrono::steady_clock::now() < deadline;
            if (isTaken(locations.database())) {
                // A first start killed after naming the database left its folder behind.
                quorla::removeIfAbandoned(path);
                return std::nullopt;
            }
            if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                if (errno == EINTR && mayRetry) continue;
                throw refused("cannot be created " + because(errno));
            }
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                // Removed by a first start that has just finished.
                if ((errno == ENOENT || errno == EINTR) && mayRetry) continue;
                throw refused("cannot be opened " + because(errno));
            }
            // A holder that never finishes (a stopped process) must not hold this start-up for good.
            const int locked = quorla::lockWithin(fd, std::max(deadline - std::chrono::steady_clock::now(),
                                                               std::chrono::steady_clock::duration::zero()));
            if (locked == EWOULDBLOCK) {
                ::close(fd);
                throw quorla::DataError::invalid("Another start-up is still setting up the data folder " +
                                                 quoted(locations.storage));
            }
            // Any other error is a file system that refuses locks: no other start-up can hold the folder there
            // either, so this one goes on as the only one.
            // The holder removes the folder before it lets go, so one that is no longer named means: look again.
            if (!quorla::holdsAsItsOwn(fd, path)) {
                ::close(fd);
                if (mayRetry) continue;
                throw refused("keeps being removed");
            }
            BuildingFolder held(path, fd);
            if (isTaken(locations.database())) return std::nullopt;
            held.clear();
            return held;
        }
    }

    BuildingFolder(BuildingFolder&& other) noexcept
        : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}
    BuildingFolder& operator=(BuildingFolder&&) = delete;
    // Removed while still held, so that a first start waiting for it finds it gone and looks for the database.
    // What cannot be removed stays for the next first start to clear.
    ~BuildingFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
        if (fd_ >= 0) ::close(fd_);
    }

    const fs::path& path() const { return path_; }

private:
    static constexpr int kMaxRounds = 100;

    BuildingFolder(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}

    // Whatever a first start that was killed, or could not remove it, left in the folder.
    void clear() const {
        std::error_code error;
        for (fs::directory_iterator entry(path_, error), end; !error && entry != end; entry.increment(error))
            if (fs::remove_all(entry->path(), error); error)
                throw quorla::DataError::invalid("What an earlier start-up left in " + quoted(path_) +
                                                 " cannot be removed (" + error.message() + ")");
        if (error)
            throw quorla::DataError::invalid("The folder " + quoted(path_) + " cannot be read (" + error.message() + ")");
    }

    fs::path path_;
    int fd_;
};

// An older file takes its name whole, and never in place of a file that is there, which is the user's own.
void placeOlderFile(const fs::path& staged, const fs::path& destination) {
    try {
        flush(staged);
        quorla::renameWithoutReplacing(staged, destination);
    } catch (const fs::filesystem_error& failure) {
        throw quorla::DataError::invalid("The older file " + quoted(destination.filename()) + " could not be put in " +
                                         quoted(destination.parent_path()) + " (" + failure.code().message() + ")");
    }
}

void buildFromSeed(const fs::path& built, const std::optional<fs::path>& seed, const fs::path& historyFile) {
    // Through the writer that says why a copy failed, as "File too large" for a full disk.
    if (seed) quorla::copyFileAtomically(*seed, built);
    quorla::HistoryStore store(built);
    importLegacyHistory(store, historyFile);
}

// Folds the write-ahead log into the database file, which no longer asks for one, and puts the file on the
// disk: a log beside the file would not follow it to its new name.
void settle(const fs::path& built) {
    {
        const auto connection = quorla::SqliteConnection::open(built, SQLITE_OPEN_READWRITE);
        auto mode = connection.prepare("PRAGMA journal_mode=DELETE");
        if (!mode.step() || mode.columnText(0) != "delete")
            throw quorla::DataError::invalid("The new database \u201c" + built.string() + "\u201d could not be completed");
    }
    flush(built);
}

} // namespace

FirstStart::Database FirstStart::ensureDatabase(const DataLocations& locations, const std::optional<fs::path>& seed,
                                                std::chrono::steady_clock::duration wait) {
    const auto building = BuildingFolder::take(locations, wait);
    if (!building) return Database::found;
    const auto built = building->path() / "history.sqlite";
    const bool copied = copyLegacyFiles(locations, building->path());
    // The older files take their names before the database does: until it has, every start copies them again.
    // Nothing else in the building folder (a journal that could not be removed) is the user's.
    for (const char* name : kOlderFolderFiles)
        if (const auto staged = building->path() / name; isStaged(staged)) placeOlderFile(staged, locations.storage / name);
    if (!copied) buildFromSeed(built, seed, locations.storage / "history.json");
    settle(built);
    // Only something other than a start-up can have made one meanwhile; it stays, and this one is dropped.
    if (!quorla::renameWithoutReplacing(built, locations.database())) return Database::found;
    flush(locations.storage);
    return copied ? Database::copiedFromOlderFolder : Database::builtFromSeed;
}

} // namespace orvanel
