#include "Support/AtomicFile.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quorla {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

std::string temporaryPrefix(const std::filesystem::path& file) { return "." + file.filename().string() + ".tmp-"; }

std::filesystem::path temporarySibling(const std::filesystem::path& file) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return file.parent_path() / (temporaryPrefix(file) + std::to_string(random()));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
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

// Writes a temporary sibling of `file` through `fill`, syncs it, then renames it into place; on any
// failure the temporary is removed and `file` is as it was.
template <class Fill>
void replaceThroughTemporary(const std::filesystem::path& file, std::optional<std::filesystem::perms> permissions,
                             Fill&& fill) {
    const auto temporary = temporarySibling(file);
    // 0666 before the umask, like any newly created file; the temporary name never exists beforehand.
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) fail("Cannot create file", temporary, errno);
    // Held until the descriptor closes, so that a later start does not take it for a killed writer's.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);

    auto discard = [&](const char* what, int error) {
        fd.close();
        ::unlink(temporary.c_str());
        fail(what, file, error);
    };
    if (const int error = fill(fd.get())) discard("Cannot write file", error);
    if (permissions && ::fchmod(fd.get(), static_cast<mode_t>(*permissions)) != 0)
        discard("Cannot set file permissions", errno);
    if (::fsync(fd.get()) != 0) discard("Cannot write file", errno);
    if (fd.close() != 0) discard("Cannot write file", errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("Cannot replace file", file, error);
    }
    // The rename itself reaches the disk with the folder.
    Descriptor folder(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}

// Writes all of `size` bytes; returns 0 or the error number.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::optional<std::filesystem::perms> permissions) {
    replaceThroughTemporary(file, permissions, [&](int fd) { return writeAll(fd, contents.data(), contents.size()); });
}

void copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) fail("Cannot read file", from, errno);
    replaceThroughTemporary(to, std::nullopt, [&](int fd) {
        char buffer[1 << 16];
        for (;;) {
            const auto count = ::read(source.get(), buffer, sizeof buffer);
            if (count < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (count == 0) return 0;
            if (const int error = writeAll(fd, buffer, static_cast<std::size_t>(count))) return error;
        }
    });
}

void removeStaleTemporaries(const std::filesystem::path& file) {
    const auto prefix = temporaryPrefix(file);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name.size() == prefix.size() ||
            !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (isHeldByAWriter(entry.path())) continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

bool isHeldByAWriter(const std::filesystem::path& file) {
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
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
        const auto count = ::read(fd.get(), buffer, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail("Cannot read file", file, errno);
        }
        if (count == 0) break;
        result.append(buffer, static_cast<std::size_t>(count));
        if (maximumBytes && result.size() > *maximumBytes) fail("Cannot read file", file, EFBIG);
    }
    return result;
}

} // namespace quorla
