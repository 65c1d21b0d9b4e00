#include "Models/WatchlistFile.hpp"

#include "Models/SaveFile.hpp"
#include "Store/DataError.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/Json.hpp"

#include <QDateTime>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace orvanel {
namespace {

std::filesystem::path watchlistFile(const std::filesystem::path& folder) { return folder / "watchlist.json"; }

// An flock on the lock file beside the watchlist for the object's life; the kernel lets it go with the
// process, so a window that crashed never leaves it held.
class WatchlistLock {
public:
    explicit WatchlistLock(const std::filesystem::path& folder) {
        const auto file = folder / "watchlist.json.lock";
        // O_CLOEXEC: a child process must not inherit the descriptor and keep the lock alive. Readable by all, since
        // windows of other users on this folder (or a run as root) take the same lock.
        descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor_ < 0) {
            // An flock asks for no more than reading: a lock file left by another user, or by a run as root, serves.
            const int error = errno;
            descriptor_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor_ < 0)
                throw quorla::DataError::invalid("The lock file \u201c" + file.string() + "\u201d cannot be opened (" +
                                                 std::generic_category().message(error) + ")");
        }
        // The window waits here: a holder that never lets go (a stopped process) must not freeze it. Where the
        // file system refuses locks, no other window can hold one either, and the change is saved unguarded.
        if (quorla::lockWithin(descriptor_, std::chrono::seconds(2)) == EWOULDBLOCK) {
            ::close(descriptor_);
            throw std::runtime_error("another process keeps the watchlist locked");
        }
    }
    ~WatchlistLock() { ::close(descriptor_); }
    WatchlistLock(const WatchlistLock&) = delete;
    WatchlistLock& operator=(const WatchlistLock&) = delete;

private:
    int descriptor_ = -1;
};

// The file's text; nothing when there is none. One that is there but cannot be read throws with the system's
// reason: it may hold stars that this window has never seen.
std::optional<std::string> watchlistText(const std::filesystem::path& folder) {
    try {
        return quorla::readWholeFile(watchlistFile(folder));
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        throw;
    }
}

std::set<std::string> decodeWatchlist(const std::string& text) {
    const auto json = quorla::Json::parse(text);
    if (!json.is_array()) throw std::runtime_error("The watchlist is not a list of asset ids");
    std::set<std::string> ids;
    for (const auto& id : json) ids.insert(id.get<std::string>());
    return ids;
}

// Keeps a file that cannot be decoded beside the watchlist, under a name no earlier copy has: two set aside
// within one second are both kept.
void setAside(const std::filesystem::path& folder) {
    const auto stamp =
        "watchlist.unreadable-" + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss").toStdString();
    for (int copy = 1; copy <= 1000; ++copy) {
        const auto name = stamp + (copy == 1 ? "" : "-" + std::to_string(copy)) + ".json";
        if (quorla::renameWithoutReplacing(watchlistFile(folder), folder / name)) return;
    }
    throw std::filesystem::filesystem_error("Cannot set the unreadable watchlist aside", watchlistFile(folder),
                                            std::make_error_code(std::errc::file_exists));
}

} // namespace

std::optional<std::set<std::string>> readWatchlistFile(const std::filesystem::path& folder) {
    const auto text = watchlistText(folder);
    if (!text) return std::nullopt;
    return decodeWatchlist(*text);
}

std::set<std::string> saveStarChange(const std::filesystem::path& folder, const std::string& id, bool starred,
                                     const std::set<std::string>& shown) {
    std::filesystem::create_directories(folder);
    const WatchlistLock lock(folder);
    auto ids = shown;
    if (const auto text = watchlistText(folder)) {
        try {
            ids = decodeWatchlist(*text);
        } catch (const std::exception&) {
            // Kept instead of written over.
            setAside(folder);
        }
    }
    if (starred)
        ids.insert(id);
    else
        ids.erase(id);
    saveFile(watchlistFile(folder), quorla::Json(ids).dump());
    return ids;
}

} // namespace orvanel
