#include "Shell/QuitSignals.hpp"

#include "Support/UnfinishedFile.hpp"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace orvanel {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Never closed: a handler may write to it until the process ends.
int wakeUp[2] = {-1, -1};
std::atomic<int> signalsReceived{0};

// Only async-signal-safe calls.
void onQuitSignal(int number) {
    if (signalsReceived.fetch_add(1) == 0) {
        const int saved = errno;
        const char byte = 1;
        // Only a byte no one has read yet fills the pipe, and that one asks for the quit already.
        [[maybe_unused]] const auto written = ::write(wakeUp[1], &byte, 1);
        errno = saved;
        return;
    }
    quorla::UnfinishedFile::removeAll();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(number, &fallback, nullptr);
    // Delivered as the handler returns: the process ends as the signal ends it by default.
    ::raise(number);
}

// Why the signals cannot be caught; nothing once they are.
std::optional<std::string> catchQuitSignals() {
    static const std::optional<std::string> failure = []() -> std::optional<std::string> {
        if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) return std::string(std::strerror(errno));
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

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (const auto failure = catchQuitSignals()) {
        qWarning("SIGTERM, SIGINT and SIGHUP end the process at once: %s", failure->c_str());
        return;
    }
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
}

} // namespace orvanel
