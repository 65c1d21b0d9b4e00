#pragma once

#include "Store/Asset.hpp"

namespace quorla::DataFreshness {

// Whether the saved history lacks the latest session its market has closed. Demo assets and empty
// histories are never stale.
bool needsUpdate(const Asset& asset, Date now);

// Seconds to wait before the next shared-archive check: up to the next 07:00 New York time, at most a
// minute from 03:00 to 07:59 and half an hour otherwise, never under a second.
double refreshDelay(Date now);

} // namespace quorla::DataFreshness
