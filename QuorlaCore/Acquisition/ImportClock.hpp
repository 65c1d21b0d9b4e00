#pragma once

#include "Support/Cancellation.hpp"
#include "Support/Date.hpp"

namespace quorla {

// The download queue's time: the current date and a cancellable sleep. Tests put a clock of their own in,
// so that hours of provider cooldown pass at once.
class ImportClock {
public:
    virtual ~ImportClock() = default;

    virtual Date now() = 0;
    // Sleeps for the given seconds on a clock that keeps counting while the machine is asleep.
    // Throws CancellationError when the token stops it.
    virtual void sleep(double seconds, CancellationToken token) = 0;

    // Wall-clock dates and CLOCK_BOOTTIME sleeps.
    static ImportClock& system();
};

} // namespace quorla
