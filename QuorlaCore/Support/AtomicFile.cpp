#include "Support/AtomicFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quorla {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

std::filesystem::path temporarySibling(const std::filesystem::path& file) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    auto name = "." + file.filename().string() + ".tmp-" + std::to_string(random());
    return file.parent_path() / name;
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

} // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::optional<std::filesystem::perms> permissions) {
    const auto temporary = temporarySibling(file);
    // 0666 before the umask, like any newly created file; the temporary name never exists beforehand.
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) fail("Cannot create file", temporary, errno);

    auto discard = [&](const char* what, int error) {
        fd.close();
        ::unlink(temporary.c_str());
        fail(what, file, error);
    };
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const auto written = ::write(fd.get(), data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            discard("Cannot write file", errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (permissions && ::fchmod(fd.get(), static_cast<mode_t>(*permissions)) != 0)
        discard("Cannot set file permissions", errno);
    if (::fsync(fd.get()) != 0) discard("Cannot write file", errno);
    if (fd.close() != 0) discard("Cannot write file", errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("Cannot replace file", file, error);
    }
}

std::string readWholeFile(const std::filesystem::path& file) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("Cannot read file", file, errno);
    std::string result;
    char buffer[65536];
    for (;;) {
        const auto count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail("Cannot read file", file, errno);
        }
        if (count == 0) break;
        result.append(buffer, static_cast<std::size_t>(count));
    }
    return result;
}

} // namespace quorla
