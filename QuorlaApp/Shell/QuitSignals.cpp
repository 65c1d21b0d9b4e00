#include "Shell/QuitSignals.hpp"

#include "Models/Background.hpp"
#include "Support/UnfinishedFile.hpp"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orvanel {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Long enough for a busy event loop to come round to the signal, short enough that a session ending waits for
// no one.
constexpr std::chrono::milliseconds kEventLoopTakesTheSignalWithin{3000};

// Never closed: a handler may write to them until the process ends. The first wakes the event loop, the second
// the watch over it.
int wakeUp[2] = {-1, -1};
int watchBell[2] = {-1, -1};
std::atomic<int> signalsReceived{0};
std::atomic<int> firstSignal{0};

// Who ends the process after the first signal: the event loop's quit, or the watch when the loop has not taken
// the signal in time (it does not run yet, or something holds the main thread).
enum class Taker { none, eventLoop, watch };
std::atomic<Taker> takenBy{Taker::none};

// Async-signal-safe.
void ring(int descriptor) {
    const int saved = errno;
    const char byte = 1;
    // Only bytes no one has read yet fill the pipe, and those ring already.
    [[maybe_unused]] const auto written = ::write(descriptor, &byte, 1);
    errno = saved;
}

void drain(int descriptor) {
    char bytes[16];
    while (::read(descriptor, bytes, sizeof bytes) > 0) {
    }
}

// Removes the files left unfinished, then ends the process as the signal does by default. Async-signal-safe;
// in a handler, where the signal is blocked, the process ends as the handler returns.
void endAsTheSignalDoes(int number) {
    quorla::UnfinishedFile::removeAll();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
}

void onQuitSignal(int number) {
    if (signalsReceived.fetch_add(1) == 0) {
        firstSignal.store(number);
        ring(watchBell[1]);
        ring(wakeUp[1]);
        return;
    }
    endAsTheSignalDoes(number);
}

// Until the bell rings or `timeout` (-1: no end) passes. False when the bell cannot be waited for.
bool awaitTheBell(int timeout) {
    pollfd bell{watchBell[0], POLLIN, 0};
    const int ready = ::poll(&bell, 1, timeout);
    if (ready < 0) return errno == EINTR;
    if (ready > 0) drain(watchBell[0]);
    return true;
}

// A signal the event loop does not take in time (the window being built, a call holding the main thread) still
// ends the process, as without a handler, once what the user asked to keep is written.
void watchTheEventLoop() {
    while (firstSignal.load() == 0)
        if (!awaitTheBell(-1)) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kEventLoopTakesTheSignalWithin;
    for (auto now = Clock::now(); takenBy.load() == Taker::none && now < deadline; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (!awaitTheBell(static_cast<int>(left.count()))) return;
    }
    auto expected = Taker::none;
    if (!takenBy.compare_exchange_strong(expected, Taker::watch)) return;
    finishKeptBackgroundWork();
    const int number = firstSignal.load();
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, number);
    ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    endAsTheSignalDoes(number);
}

// Why the signals cannot be caught; nothing once they are.
std::optional<std::string> catchQuitSignals() {
    static const std::optional<std::string> failure = []() -> std::optional<std::string> {
        if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(watchBell, O_CLOEXEC | O_NONBLOCK) != 0)
            return std::string(std::strerror(errno));
        try {
            // Never joined: it waits for a signal for as long as the process lives.
            std::thread(watchTheEventLoop).detach();
        } catch (const std::system_error& error) {
            return std::string(error.what());
        }
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        // Calls that the signal comes in the middle of go on, rather than fail with EINTR wherever they are.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (const int number : kQuitSignals) sigaddset(&action.sa_mask, number);
        for (const int number : kQuitSignals) {
            struct sigaction started {};
            if (::sigaction(number, nullptr, &started) != 0) return std::string(std::strerror(errno));
            if (started.sa_handler == SIG_IGN) continue;
            if (::sigaction(number, &action, nullptr) != 0) return std::string(std::strerror(errno));
        }
        return std::nullopt;
    }();
    return failure;
}

} // namespace

bool QuitSignals::catchFromNowOn() {
    static const bool caught = [] {
        const auto failure = catchQuitSignals();
        if (failure) qWarning("SIGTERM, SIGINT and SIGHUP end the process at once: %s", failure->c_str());
        return !failure;
    }();
    return caught;
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (!catchFromNowOn()) return;
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        drain(wakeUp[0]);
        auto expected = Taker::none;
        // Too late: the watch ends the process once what is being kept is written.
        if (!takenBy.compare_exchange_strong(expected, Taker::eventLoop)) return;
        ring(watchBell[1]);
        emit received();
    });
}

} // namespace orvanel
