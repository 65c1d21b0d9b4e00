#pragma once

#include "Support/Cancellation.hpp"
#include "Support/Date.hpp"

#include <optional>
#include <string>

namespace quorla::HttpRetry {

// Rate limiting (429) and server errors (500 to 599) are worth another attempt.
bool isRetryable(long status);

// Seconds a "Retry-After" value asks for: a plain decimal number, or an HTTP date
// ("Sun, 06 Nov 1994 08:49:37 GMT") measured from `now`. Absent, negative or unreadable: 0.
double serverWait(const std::optional<std::string>& retryAfter, Date now);

// min(base × 2^attempt, 900) seconds, base 60 after a 429 and 15 after a server error; attempt counts from 0.
double backoff(long status, int attempt);

// Sleeps on the monotonic clock; a stop request ends the wait with CancellationError.
void sleepFor(double seconds, CancellationToken token);

} // namespace quorla::HttpRetry
