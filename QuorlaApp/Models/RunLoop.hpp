#pragma once

#include <chrono>
#include <functional>

namespace orvanel::RunLoop {

// Runs the thread's event loop in slices of `step` until the condition holds or `limit` has passed;
// returns whether it holds. Headless modes wait for the models' background work this way.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds step,
               std::chrono::milliseconds limit);

} // namespace orvanel::RunLoop
