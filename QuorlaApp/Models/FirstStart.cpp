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
#include <string_view>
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
// A start that cannot lock the building folder builds in one that mkdtemp makes from this.
constexpr std::string_view kOwnFolderPrefix = ".first-start-";

[[noreturn]] void fail(const char* what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

// Whether the name is taken, also by a link that leads nowhere.
bool isTaken(const fs::path& name) {
    std::error_code error;
    return fs::exists(fs::symlink_status(name, error));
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

quorla::DataError cannotSetUp(const fs::path& storage, const fs::path& folder, const std::string& what) {
    return quorla::DataError::invalid("The data folder " + quoted(storage) + " cannot be set up: " + quoted(folder) +
                                      " " + what);
}

std::string because(int error) { return "(" + std::generic_category().message(error) + ")"; }

// The folder a first start builds in, held through an flock on it until it is removed: a second first start
// waits for it, and whatever is found in it once held was left by a first start that was killed. A start that
// cannot lock it builds in a folder of its own instead, which no other start touches while it lives.
class BuildingFolder {
public:
    // Waits up to `wait` while another process holds the folder; nothing once the database is in place.
    static std::optional<BuildingFolder> take(const DataLocations& locations, std::chrono::steady_clock::duration wait) {
        const auto path = locations.storage / kBuildingFolder;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        const auto found = [&] {
            if (!isTaken(locations.database())) return false;
            // A first start killed after naming the database left its folder behind.
            quorla::removeIfAbandoned(path);
            return true;
        };
        // Those of first starts that were killed; where locks are refused, they cannot be told from live ones.
        quorla::removeAbandonedFolders(locations.storage, kOwnFolderPrefix);
        if (found()) return std::nullopt;
        // Whether locks work is learnt on a folder no other start knows of, so that where they are refused a start
        // never makes or clears the shared one, which another start may be filling.
        auto [own, ownHeld] = makeOwn(locations.storage);
        if (!ownHeld) return std::move(own);
        // Each round after the first follows another start-up that removed the folder meanwhile, or a call
        // interrupted by a signal; a few of them is all there can be, so anything more is a fault to report.
        for (int round = 0;; ++round) {
            const bool mayRetry = round < kMaxRounds && std::chrono::steady_clock::now() < deadline;
            if (found()) return std::nullopt;
            if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                if (errno == EINTR && mayRetry) continue;
                throw cannotSetUp(locations.storage, path, "cannot be created " + because(errno));
            }
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                // Removed by a first start that has just finished.
                if ((errno == ENOENT || errno == EINTR) && mayRetry) continue;
                throw cannotSetUp(locations.storage, path, "cannot be opened " + because(errno));
            }
            // A holder that never finishes (a stopped process) must not hold this start-up for good.
            const int locked = quorla::lockWithin(fd, std::max(deadline - std::chrono::steady_clock::now(),
                                                               std::chrono::steady_clock::duration::zero()));
            if (locked == EWOULDBLOCK) {
                ::close(fd);
                throw quorla::DataError::invalid("Another start-up is still setting up the data folder " +
                                                 quoted(locations.storage));
            }
            if (locked != 0) {
                // Refused here although its own folder's lock was not: locking again could wait for a holder
                // without a bound, so this start builds on its own, leaving the folder to whoever holds it.
                ::close(fd);
                quorla::removeIfAbandoned(path);
                return std::move(own);
            }
            // The holder removes the folder before it lets go, so one that is no longer named means: look again.
            if (!quorla::stillNamed(fd, path)) {
                ::close(fd);
                if (mayRetry) continue;
                throw cannotSetUp(locations.storage, path, "keeps being removed");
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

    // A new folder of this start's own, with whether it holds it through an flock (false where locks are refused:
    // nothing but this start knows its name, so it still goes untouched until this start ends).
    static std::pair<BuildingFolder, bool> makeOwn(const fs::path& storage) {
        const auto pattern = storage / (std::string(kOwnFolderPrefix) + "XXXXXX");
        for (int round = 0;; ++round) {
            auto name = pattern.string();
            if (!::mkdtemp(name.data())) throw cannotSetUp(storage, pattern, "cannot be created " + because(errno));
            const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                ::rmdir(name.c_str());
                // Removed by another start's clean-up first, or interrupted.
                if ((error == ENOENT || error == EINTR) && round < kMaxRounds) continue;
                throw cannotSetUp(storage, name, "cannot be opened " + because(error));
            }
            // Only another start's clean-up, about to remove it, can hold a folder just made, or have removed it.
            const int locked = quorla::lockIfFree(fd);
            if (locked != EWOULDBLOCK && quorla::stillNamed(fd, name)) return {BuildingFolder(name, fd), locked == 0};
            ::close(fd);
            if (round == kMaxRounds) throw cannotSetUp(storage, name, "keeps being removed");
        }
    }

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
    const auto copied = copyLegacyFiles(locations, building->path());
    // Every start, whether it holds the shared folder or builds in its own, gives each older file it copied its
    // name (or finds the name taken, by the user's file or another start's identical copy) before it names the
    // database, and no start takes a name away. So whichever start names the database, the older files have
    // theirs by then, and a start that finds the database finds them too; until then, every start copies them
    // again. A copy gone from the building folder fails the start rather than be left out.
    if (copied)
        for (const auto& name : *copied) placeOlderFile(building->path() / name, locations.storage / name);
    else
        buildFromSeed(built, seed, locations.storage / "history.json");
    settle(built);
    // Another start that could not lock, or something other than a start-up, made one meanwhile; it stays, and
    // this one is dropped.
    if (!quorla::renameWithoutReplacing(built, locations.database())) return Database::found;
    flush(locations.storage);
    return copied ? Database::copiedFromOlderFolder : Database::builtFromSeed;
}

} // namespace orvanel
