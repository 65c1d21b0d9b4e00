#pragma once

#include "Store/Asset.hpp"

#include <optional>
#include <string>

namespace quorla {

// One progress report of a download run.
struct SyncEvent {
    // Instruments finished so far: the position + 1 in the event that closes an instrument,
    // the position while it is still being downloaded.
    int completed = 0;
    int total = 0;
    std::string symbol; // the display symbol, never the provider symbol
    std::string message;
    // The stored history of a cache event, the downloaded one of a saved event.
    std::optional<Asset> asset;
    // Why a wait for the next request lasts beyond the pacing: the refusal or failure of this run that put the
    // provider's cooldown in place; empty when the run booked none since its last wait.
    std::string waitReason;
    // The event closes an instrument whose stored history was fresh enough to keep.
    bool cached = false;
};

} // namespace quorla
