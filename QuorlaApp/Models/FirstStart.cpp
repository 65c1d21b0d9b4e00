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

// Puts a file, or the names in a folder, on the disk.
void flush(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("Cannot open", path, errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0) fail("Cannot write", path, error);
}

// The folder a first start builds in, held through an flock on it until it is removed: a second first start
// waits for it, and whatever is found in it once held was left by a first start that was killed.
class BuildingFolder {
public:
    // Waits up to `wait` while another process holds the folder; nothing once the database is in place.
    static std::optional<BuildingFolder> take(const DataLocations& locations, std::chrono::steady_clock::duration wait) {
        const auto path = locations.storage / kBuildingFolder;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (isTaken(locations.database())) {
                // A first start killed after naming the database left its folder behind.
                quorla::removeIfAbandoned(path);
                return std::nullopt;
            }
            std::error_code error; // an existing folder is fine; the open below reports anything else
            fs::create_directory(path, error);
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT) continue; // removed by a first start that has just finished
                fail("Cannot open folder", path, errno);
            }
            // A holder that never finishes (a stopped process) must not hold this start-up for good.
            if (quorla::lockWithin(fd, std::max(deadline - std::chrono::steady_clock::now(),
                                                std::chrono::steady_clock::duration::zero())) == EWOULDBLOCK) {
                ::close(fd);
                throw quorla::DataError::invalid("Another start-up is still setting up the data folder \u201c" +
                                                 locations.storage.string() + "\u201d");
            }
            // The holder removes the folder before it lets go, so one that is no longer named means: look again.
            if (!quorla::holdsAsItsOwn(fd, path)) {
                ::close(fd);
                continue;
            }
            BuildingFolder held(path, fd);
            if (isTaken(locations.database())) return std::nullopt;
            for (const auto& leftover : fs::directory_iterator(path)) fs::remove_all(leftover.path());
            return held;
        }
    }

    BuildingFolder(BuildingFolder&& other) noexcept
        : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}
    BuildingFolder& operator=(BuildingFolder&&) = delete;
    // Removed while still held, so that a first start waiting for it finds it gone and looks for the database.
    ~BuildingFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
        if (fd_ >= 0) ::close(fd_);
    }

    const fs::path& path() const { return path_; }

private:
    BuildingFolder(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}

    fs::path path_;
    int fd_;
};

// An older file takes its name whole, and never in place of a file that is there; one that cannot is skipped.
void placeOlderFile(const fs::path& staged, const fs::path& destination) {
    try {
        flush(staged);
        quorla::renameWithoutReplacing(staged, destination);
    } catch (const fs::filesystem_error&) {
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
    std::vector<fs::path> staged;
    for (const auto& entry : fs::directory_iterator(building->path()))
        if (entry.path() != built) staged.push_back(entry.path());
    for (const auto& file : staged) placeOlderFile(file, locations.storage / file.filename());
    if (!copied) buildFromSeed(built, seed, locations.storage / "history.json");
    settle(built);
    // Only something other than a start-up can have made one meanwhile; it stays, and this one is dropped.
    if (!quorla::renameWithoutReplacing(built, locations.database())) return Database::found;
    flush(locations.storage);
    return copied ? Database::copiedFromOlderFolder : Database::builtFromSeed;
}

} // namespace orvanel
