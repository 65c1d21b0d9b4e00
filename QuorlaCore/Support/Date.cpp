/*
 * Reads the system clock as fractional Unix seconds and converts them to a Date.
 */
#include "Support/Date.hpp"

#include <chrono>

namespace quorla {

Date Date::now() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    return fromUnixSeconds(since1970.count());
}

} // namespace quorla
