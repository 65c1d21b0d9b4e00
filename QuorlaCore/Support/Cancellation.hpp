#pragma once

#include <stop_token>

namespace quorla {

// Long computations poll this; a default-constructed token never reports a stop.
using CancellationToken = std::stop_token;

} // namespace quorla
