#include "Support/AtomicFile.hpp"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorla {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

std::string temporaryPrefix(const std::filesystem::path& file) { return "." + file.filename().string() + ".tmp-"; }

std::filesystem::path temporarySibling(const std::filesystem::path& file) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return file.parent_path() / (temporaryPrefix(file) + std::to_string(random()));
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool sameNode(const struct stat& a, const struct stat& b) {
    return (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An flock, tried again when a signal interrupts it; 0 or the error that stops it.
int flockRetryingInterruptions(int fd, int operation) {
    return retryingInterruptions([&] { return ::flock(fd, operation); }) == 0 ? 0 : errno;
}

// Another process may keep a folder locked for as long as it likes (a stopped writer, or anyone who can
// read the folder): a set is renamed only if its folders can be had within this time.
constexpr auto kFolderLockWait = std::chrono::seconds(5);

// How many names a writer makes for a file that another process removes before it is held.
constexpr int kCreationTries = 100;

} // namespace

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto written = retryingInterruptions([&] { return ::write(fd, data, size); });
        if (written < 0) return errno;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int lockIfFree(int fd) {
    return flockRetryingInterruptions(fd, LOCK_EX | LOCK_NB);
}

int lockWithin(int fd, std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Another holder's work mostly takes a moment, so the first retries come soon.
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
        if (const int error = lockIfFree(fd); error != EWOULDBLOCK) return error;
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(pause);
    }
}

// A file that names one is written through that descriptor, so that whatever the process prints after it
// follows it there.
std::optional<int> ownDescriptor(const std::filesystem::path& file) {
    const auto names = linkChain(file);
    if (!names) return std::nullopt;
    const auto ownDescriptors = "/proc/" + std::to_string(::getpid()) + "/fd";
    // The last name too: a descriptor that is not open is no link.
    for (auto link = names->begin(); link != names->end(); ++link) {
        std::error_code error;
        const auto folder = std::filesystem::canonical(folderOf(*link), error);
        if (error || folder != ownDescriptors) continue;
        const auto name = link->filename().string();
        int fd = -1;
        const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (failed == std::errc() && end == name.data() + name.size()) return fd;
    }
    return std::nullopt;
}

std::optional<int> closedOwnDescriptor(const std::filesystem::path& file) {
    const auto fd = ownDescriptor(file);
    return fd && ::fcntl(*fd, F_GETFD) == -1 ? fd : std::nullopt;
}

namespace {

// One file being replaced. A regular file (or a link, or nothing yet) gets a temporary sibling that
// commit() renames into place; a device, FIFO or socket, or one of the process's own descriptors, is
// written straight into, as cp does, since renaming over it would replace the node instead of feeding it.
class Replacement {
public:
    Replacement(std::filesystem::path file, std::optional<std::filesystem::perms> permissions)
        : file_(std::move(file)), permissions_(permissions) {
        struct stat target {};
        const bool exists = ::stat(file_.c_str(), &target) == 0;
        // Also through a link: replacing the link would drop a folder the caller named.
        if (exists && S_ISDIR(target.st_mode)) fail("Cannot replace file", file_, EISDIR);
        if (exists) {
            if (const auto own = ownDescriptor(file_)) {
                fd_ = Descriptor(::fcntl(*own, F_DUPFD_CLOEXEC, 0));
            } else if (!S_ISREG(target.st_mode)) {
                fd_ = Descriptor(::open(file_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
            } else {
                prepareTemporary();
                return;
            }
            if (fd_.get() < 0) fail("Cannot write file", file_, errno);
            // The name may have been switched to another file since it was looked at.
            struct stat opened {};
            if (::fstat(fd_.get(), &opened) != 0) fail("Cannot write file", file_, errno);
            if (!sameNode(opened, target))
                fail("Cannot write file, which was replaced after it was checked", file_, EAGAIN);
            return;
        }
        prepareTemporary();
    }

    Replacement(Replacement&& other) noexcept
        : file_(std::move(other.file_)), permissions_(other.permissions_), previous_(other.previous_),
          temporary_(std::exchange(other.temporary_, {})), fd_(std::move(other.fd_)),
          folder_(std::move(other.folder_)) {}
    // The descriptor, and with it the lock on the temporary, closes only here: after the rename, so that
    // another writer's clean-up never takes a finished temporary for an abandoned one.
    ~Replacement() {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
    }

    // Fills the file through `fill`, which returns 0 or an error number, and puts it on the disk.
    template <class Fill>
    void write(Fill&& fill, const OpenedChecks& checks = {}) {
        if (temporary_.empty() && checks.writtenInto) checks.writtenInto(file_, fd_.get());
        if (const int error = fill(fd_.get())) fail("Cannot write file", file_, error);
        if (temporary_.empty()) {
            // A regular file behind a descriptor would keep the tail of a longer earlier file. One opened to
            // append (`>>`) has no tail: the contents went to its end, and its offset says nothing of where that is.
            struct stat written {};
            const int flags = ::fcntl(fd_.get(), F_GETFL);
            if (flags < 0) fail("Cannot write file", file_, errno);
            if (!(flags & O_APPEND) && ::fstat(fd_.get(), &written) == 0 && S_ISREG(written.st_mode)) {
                const auto end = ::lseek(fd_.get(), 0, SEEK_CUR);
                if (end < 0 || ::ftruncate(fd_.get(), end) != 0) fail("Cannot write file", file_, errno);
            }
            if (fd_.close() != 0) fail("Cannot write file", file_, errno);
            return;
        }
        // The file keeps its owner and mode, as cp onto an existing file would; the owner first, since
        // changing it clears the set-id bits.
        if (previous_) {
            (void)::fchown(fd_.get(), previous_->st_uid, previous_->st_gid);
            if (!permissions_ && ::fchmod(fd_.get(), previous_->st_mode & 07777) != 0)
                fail("Cannot set file permissions", file_, errno);
        }
        if (permissions_ && ::fchmod(fd_.get(), static_cast<mode_t>(*permissions_)) != 0)
            fail("Cannot set file permissions", file_, errno);
        if (::fsync(fd_.get()) != 0) fail("Cannot write file", file_, errno);
    }

    // Opens the folder the file is renamed into and has `check` judge it; nothing for a file written straight
    // into. Returns the open folder.
    std::optional<int> openFolder(const OpenedChecks& checks = {}) {
        if (temporary_.empty()) return std::nullopt;
        const auto folder = folderOf(file_);
        folder_ = Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A folder that can be written but not listed still takes the rename, neither locked nor synced.
        if (folder_.get() < 0 && errno == EACCES)
            folder_ = Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder_.get() < 0) fail("Cannot replace file", file_, errno);
        if (checks.renamedInto) checks.renamedInto(file_, folder_.get());
        return folder_.get();
    }

    const std::filesystem::path& file() const { return file_; }

    // Renames the temporary into the folder openFolder() judged: should the folder's name lead elsewhere by
    // now, the temporary is not there and nothing is replaced.
    void commit() {
        if (temporary_.empty()) return;
        if (::renameat(folder_.get(), temporary_.filename().c_str(), folder_.get(), file_.filename().c_str()) != 0)
            fail("Cannot replace file", file_, errno);
        temporary_.clear();
        // The rename itself reaches the disk with the folder.
        ::fsync(folder_.get());
    }

private:
    void prepareTemporary() {
        removeStaleTemporaries(file_);
        struct stat previous {};
        if (::lstat(file_.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) previous_ = previous;
        createTemporary();
    }

    void createTemporary() {
        for (int tries = 1;; ++tries) {
            temporary_ = temporarySibling(file_);
            // 0666 before the umask, like any newly created file; the temporary name never exists beforehand.
            fd_ = Descriptor(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd_.get() < 0) {
                const int error = errno;
                const auto named = std::exchange(temporary_, {});
                fail("Cannot create file", named, error);
            }
            // Held until the descriptor closes, so that no other run takes it for a killed writer's.
            if (holdsAsItsOwn(fd_.get(), temporary_)) return;
            // Another run's clean-up took it in the moment before it was held; that this keeps happening is no
            // reason to go on making names.
            if (tries == kCreationTries)
                fail("Cannot create file, which another process kept removing", std::exchange(temporary_, {}), EAGAIN);
        }
    }

    std::filesystem::path file_;
    std::optional<std::filesystem::perms> permissions_;
    std::optional<struct stat> previous_;
    std::filesystem::path temporary_;
    Descriptor fd_;
    Descriptor folder_;
};

// Holds an flock on each of the open folders for as long as it lives, taken in one order (by device and inode),
// so that the renames of one set of files never interleave with another writer's. Where a folder cannot be
// locked (a file system without flock) the renames go ahead unguarded; where another process holds it past
// kFolderLockWait, nothing is renamed.
class FolderRenames {
public:
    explicit FolderRenames(const std::vector<std::pair<int, std::filesystem::path>>& folders) {
        std::vector<std::pair<std::pair<dev_t, ino_t>, const std::pair<int, std::filesystem::path>*>> opened;
        for (const auto& folder : folders) {
            struct stat status {};
            if (::fstat(folder.first, &status) == 0)
                opened.emplace_back(std::pair(status.st_dev, status.st_ino), &folder);
        }
        std::sort(opened.begin(), opened.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t index = 0; index < opened.size(); ++index) {
            if (index > 0 && opened[index].first == opened[index - 1].first) continue;
            const auto& [fd, name] = *opened[index].second;
            const int error = lockWithin(fd, kFolderLockWait);
            if (error == 0) held_.push_back(fd);
            else if (error == EWOULDBLOCK)
                fail("Cannot replace files: another process keeps their folder locked", name, error);
        }
    }
    // The folders stay open with their replacements, so the locks are let go of here.
    ~FolderRenames() {
        for (const int fd : held_) ::flock(fd, LOCK_UN);
    }
    FolderRenames(const FolderRenames&) = delete;
    FolderRenames& operator=(const FolderRenames&) = delete;

private:
    std::vector<int> held_;
};

} // namespace

std::optional<std::vector<std::filesystem::path>> linkChain(std::filesystem::path file) {
    std::vector<std::filesystem::path> names{file};
    std::error_code error;
    // As many links as the system follows before it gives up (ELOOP).
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(file, error); ++hops) {
        const auto target = std::filesystem::read_symlink(file, error);
        if (error) return std::nullopt;
        file = target.is_absolute() ? target : file.parent_path() / target;
        names.push_back(file);
    }
    return names;
}

bool holdsAsItsOwn(int fd, const std::filesystem::path& path) {
    // Where the file system refuses locks, no other process can take it for abandoned either: the caller goes on
    // as the only one.
    flockRetryingInterruptions(fd, LOCK_EX);
    return stillNamed(fd, path);
}

bool stillNamed(int fd, const std::filesystem::path& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool removeIfAbandoned(const std::filesystem::path& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || lockIfFree(fd.get()) != 0 || !stillNamed(fd.get(), path)) return false;
    // Removed while locked, so that a writer that has just created it and waits for the lock sees it gone.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
}

void removeAbandonedFolders(const std::filesystem::path& parent, std::string_view prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const auto name = entry.path().filename().string();
        struct stat status {};
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6 ||
            ::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        removeIfAbandoned(entry.path());
    }
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::optional<std::filesystem::perms> permissions, const OpenedChecks& checks) {
    Replacement replacement(file, permissions);
    replacement.write([&](int fd) { return writeAll(fd, contents.data(), contents.size()); }, checks);
    replacement.openFolder(checks);
    replacement.commit();
}

void writeFilesAtomically(std::initializer_list<FileContents> files, const OpenedChecks& checks) {
    std::vector<Replacement> replacements;
    replacements.reserve(files.size());
    for (const auto& each : files) {
        replacements.emplace_back(each.file, std::nullopt);
        replacements.back().write([&](int fd) { return writeAll(fd, each.contents.data(), each.contents.size()); },
                                  checks);
    }
    // Every folder is judged before the first rename, so that a refused one replaces none.
    std::vector<std::pair<int, std::filesystem::path>> folders;
    for (auto& replacement : replacements)
        if (const auto folder = replacement.openFolder(checks))
            folders.emplace_back(*folder, folderOf(replacement.file()));
    // Another process renaming its own set in between would leave files of both sets side by side.
    const FolderRenames renames(folders);
    for (auto& replacement : replacements) replacement.commit();
}

void copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) fail("Cannot read file", from, errno);
    Replacement replacement(to, std::nullopt);
    replacement.write([&](int fd) {
        char buffer[1 << 16];
        for (;;) {
            const auto count = retryingInterruptions([&] { return ::read(source.get(), buffer, sizeof buffer); });
            if (count < 0) return errno;
            if (count == 0) return 0;
            if (const int error = writeAll(fd, buffer, static_cast<std::size_t>(count))) return error;
        }
    });
    replacement.openFolder();
    replacement.commit();
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // Only a kernel, seccomp filter or file system without the flag is worked around; any other error is the
    // rename's own.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) fail("Cannot rename file", to, errno);
    // A file system whose rename cannot refuse (NFS) still refuses a link to a name that is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        // `to` holds the file whether or not the old name goes; one left behind is a second name of it.
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // No hard links either (FUSE file systems): under the caller's lock, a name found free stays free.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) return false;
    if (errno != ENOENT) fail("Cannot rename file", to, errno);
    if (::rename(from.c_str(), to.c_str()) != 0) fail("Cannot rename file", to, errno);
    return true;
}

void removeStaleTemporaries(const std::filesystem::path& file) {
    const auto prefix = temporaryPrefix(file);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(file), error)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name.size() == prefix.size() ||
            !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
        removeIfAbandoned(entry.path());
    }
}
bool mayBeHeldByAWriter(const std::filesystem::path& file) {
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    return lockIfFree(fd.get()) != 0;
}

std::string readWholeFile(const std::filesystem::path& file, std::optional<std::size_t> maximumBytes) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("Cannot read file", file, errno);
    std::string result;
    char buffer[65536];
    for (;;) {
        // One byte past the limit tells a file that is too long from one that ends there.
        const std::size_t wanted =
            maximumBytes ? std::min(sizeof buffer, *maximumBytes + 1 - result.size()) : sizeof buffer;
        const auto count = retryingInterruptions([&] { return ::read(fd.get(), buffer, wanted); });
        if (count < 0) fail("Cannot read file", file, errno);
        if (count == 0) break;
        result.append(buffer, static_cast<std::size_t>(count));
        if (maximumBytes && result.size() > *maximumBytes) fail("Cannot read file", file, EFBIG);
    }
    return result;
}

} // namespace quorla
