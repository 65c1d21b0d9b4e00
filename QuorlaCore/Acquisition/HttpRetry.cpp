/*
 * Turns HTTP refusals into waits: isRetryable picks the statuses worth repeating, serverWait reads
 * Retry-After against a given now, backoff doubles a base per attempt, and sleepFor blocks until
 * the deadline or a stop request. No state is shared; callers combine the pieces themselves.
 */
#include "Acquisition/HttpRetry.hpp"

#include "Acquisition/DecimalNumber.hpp"

#include <date/date.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>

namespace quorla::HttpRetry {

namespace {

// Needs the full form with a GMT or UTC zone and nothing after it; the classic locale keeps
// English day and month names whatever the process locale is.
std::optional<Date> httpDate(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    date::sys_seconds instant;
    std::string zone;
    stream >> date::parse("%a, %d %b %Y %H:%M:%S %Z", instant, zone);
    if (stream.fail() || stream.peek() != std::char_traits<char>::eof()) return std::nullopt;
    if (zone != "GMT" && zone != "UTC") return std::nullopt;
    return Date::fromUnixSeconds(static_cast<double>(instant.time_since_epoch().count()));
}

} // namespace

bool isRetryable(long status) { return status == 429 || (status >= 500 && status <= 599); }

double serverWait(const std::optional<std::string>& retryAfter, Date now) {
    if (!retryAfter) return 0;
    double seconds = 0;
    if (const auto number = parseDecimalNumber(*retryAfter)) {
        seconds = *number;
    } else if (const auto instant = httpDate(*retryAfter)) {
        seconds = instant->secondsSince(now);
    }
    return std::isnan(seconds) || seconds < 0 ? 0 : seconds;
}

double backoff(long status, int attempt) {
    // Example: a 429 on attempt 2 gives 60 × 4 = 240 s; a 503 on attempt 6 gives 15 × 64 = 960,
    // capped at 900.
    const double base = status == 429 ? 60 : 15;
    return std::min(base * std::exp2(attempt), 900.0);
}

void sleepFor(double seconds, CancellationToken token) {
    if (token.stop_requested()) throw CancellationError();
    if (!(seconds > 0)) return;
    // The condition variable is never notified: the token wakes the wait, and the always-false
    // predicate sends any other wake-up back to waiting until the deadline.
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    const auto span = std::chrono::duration<double>(std::min(seconds, 1e9));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(span);
    wakeUp.wait_until(lock, token, deadline, [] { return false; });
    if (token.stop_requested()) throw CancellationError();
}

} // namespace quorla::HttpRetry
