/*
 * Supplies the shared clock behind ImportClock::system(): dates from Date::now and sleeps on a
 * CLOCK_BOOTTIME timerfd. A stop callback writes to an eventfd, so poll wakes for whichever
 * descriptor fires first, and FileDescriptor closes both on every exit, throws included.
 */
#include "Acquisition/ImportClock.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace quorla {
namespace {

class FileDescriptor {
public:
    // A negative value means the creating call failed, so a constructed holder always owns an open
    // descriptor.
    explicit FileDescriptor(int fd) : fd_(fd) {
        if (fd_ < 0) throw std::runtime_error("Cannot create a timer for the download queue.");
    }
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class SystemClock final : public ImportClock {
public:
    Date now() override { return Date::now(); }

    // A boot-time timer keeps running through system sleep, unlike the steady clock;
    // an event descriptor wakes the wait as soon as a stop is requested.
    void sleep(double seconds, CancellationToken token) override {
        if (token.stop_requested()) throw CancellationError();
        if (!(seconds > 0)) return;
        seconds = std::min(seconds, 1e9);
        FileDescriptor timer(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC));
        FileDescriptor wake(::eventfd(0, EFD_CLOEXEC));
        itimerspec deadline{};
        const double whole = std::floor(seconds);
        deadline.it_value.tv_sec = static_cast<time_t>(whole);
        deadline.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
        // Below a nanosecond both parts truncate to zero, and an all-zero it_value disarms the
        // timer, so poll would never wake; 1 ns keeps it armed.
        if (deadline.it_value.tv_sec == 0 && deadline.it_value.tv_nsec == 0) deadline.it_value.tv_nsec = 1;
        ::timerfd_settime(timer.get(), 0, &deadline, nullptr);
        // Registered after the first check: a stop requested in between runs the callback at once,
        // leaving the eventfd readable before poll starts.
        std::stop_callback onStop(token, [&] {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof one);
        });
        pollfd watched[2] = {{timer.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
        }
        if (token.stop_requested()) throw CancellationError();
    }
};

} // namespace

ImportClock& ImportClock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace quorla
