#pragma once

#include "Store/Horizon.hpp"

#include <cstdint>
#include <string>

namespace quorla {

// "<look-back months>-<forecast months>", e.g. "12-3": how evidence and calibration tables key a horizon pair.
inline std::string horizonPairKey(std::int64_t lookbackMonths, Horizon forecast) {
    return std::to_string(lookbackMonths) + "-" + std::to_string(rawValue(forecast));
}

} // namespace quorla
