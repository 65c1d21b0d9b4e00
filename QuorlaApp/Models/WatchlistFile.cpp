#include "Models/WatchlistFile.hpp"

#include "Support/AtomicFile.hpp"
#include "Support/Json.hpp"

#include <QDateTime>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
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
        // O_CLOEXEC: a child process must not inherit the descriptor and keep the lock alive.
        descriptor_ = ::open((folder / "watchlist.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor_ < 0) fail(errno);
        // The window waits here: a holder that never lets go (a stopped process) must not freeze it.
        if (const int error = quorla::lockWithin(descriptor_, std::chrono::seconds(2))) {
            ::close(descriptor_);
            if (error == EWOULDBLOCK) throw std::runtime_error("another process keeps the watchlist locked");
            fail(error);
        }
    }
    ~WatchlistLock() { ::close(descriptor_); }
    WatchlistLock(const WatchlistLock&) = delete;
    WatchlistLock& operator=(const WatchlistLock&) = delete;

private:
    // The system's reason alone, as the file writer's errors read.
    [[noreturn]] static void fail(int error) { throw std::runtime_error(std::generic_category().message(error)); }

    int descriptor_ = -1;
};

void writeWatchlist(const std::filesystem::path& folder, const std::set<std::string>& ids) {
    const auto bytes = quorla::Json(ids).dump();
    QSaveFile out(QString::fromStdString(watchlistFile(folder).string()));
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error(out.errorString().toStdString());
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (!out.commit()) throw std::runtime_error(out.errorString().toStdString());
}

} // namespace

std::optional<std::set<std::string>> readWatchlistFile(const std::filesystem::path& folder) {
    std::ifstream stream(watchlistFile(folder), std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream text;
    text << stream.rdbuf();
    if (!stream.good() && !stream.eof()) return std::nullopt;
    const auto json = quorla::Json::parse(text.str());
    if (!json.is_array()) throw std::runtime_error("The watchlist is not a list of asset ids");
    std::set<std::string> ids;
    for (const auto& id : json) ids.insert(id.get<std::string>());
    return ids;
}

std::set<std::string> saveStarChange(const std::filesystem::path& folder, const std::string& id, bool starred,
                                     const std::set<std::string>& shown) {
    std::filesystem::create_directories(folder);
    const WatchlistLock lock(folder);
    auto ids = shown;
    try {
        if (auto saved = readWatchlistFile(folder)) ids = std::move(*saved);
    } catch (const std::exception&) {
        // Kept instead of written over.
        const auto stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss").toStdString();
        std::filesystem::rename(watchlistFile(folder), folder / ("watchlist.unreadable-" + stamp + ".json"));
    }
    if (starred)
        ids.insert(id);
    else
        ids.erase(id);
    writeWatchlist(folder, ids);
    return ids;
}

} // namespace orvanel
