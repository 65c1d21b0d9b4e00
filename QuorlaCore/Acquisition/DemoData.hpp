#pragma once

#include "Store/Asset.hpp"

#include <vector>

namespace quorla::DemoData {

// The 24 simulated assets of demo mode, each ending yesterday (UTC) or on the last weekday before it.
// The same UTC day gives the same assets on every machine.
std::vector<Asset> make();
std::vector<Asset> make(Date now);

} // namespace quorla::DemoData
