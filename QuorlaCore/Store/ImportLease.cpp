#include "Store/ImportLease.hpp"

#include "Store/DataError.hpp"
#include "Support/AtomicFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace quorla {

ImportLeaseError::ImportLeaseError()
    : std::runtime_error("Another import is already running for this database. Its progress is saved automatically.") {}

std::filesystem::path ImportLease::lockFilePath(const std::filesystem::path& database) {
    auto path = database;
    path += ".import-lock";
    return path;
}

namespace {

// O_CLOEXEC: a child process must not inherit the descriptor and keep the lock alive.
int openLockFile(const std::filesystem::path& database) {
    return ::open(ImportLease::lockFilePath(database).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

std::optional<std::string> ImportLease::openFailure(const std::filesystem::path& database) {
    const int fd = openLockFile(database);
    if (fd < 0) return std::generic_category().message(errno);
    ::close(fd);
    return std::nullopt;
}

ImportLease::ImportLease(const std::filesystem::path& database) {
    const int fd = openLockFile(database);
    if (fd < 0) throw DataError::invalid("Cannot open the import lock.");
    // Where the file system refuses locks (NFS without its lock daemon), no other import can hold it either: the
    // import goes on as the only one, as every other lock of the data folder does there.
    if (lockIfFree(fd) == EWOULDBLOCK) {
        ::close(fd);
        throw ImportLeaseError();
    }
    descriptor_ = fd;
}

ImportLease::ImportLease(ImportLease&& other) noexcept : descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
}

ImportLease::~ImportLease() {
    if (descriptor_ < 0) return;
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}

} // namespace quorla
