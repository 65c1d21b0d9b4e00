#pragma once

#include <stdexcept>
#include <stop_token>

namespace quorla {

// Long computations poll this; a default-constructed token never reports a stop.
using CancellationToken = std::stop_token;

// Thrown when work stops because its token was asked to stop; callers treat it as "stopped", not as a failure.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

} // namespace quorla
