#pragma once

#include <compare>
#include <cstdint>

namespace quorla {

// A UTC date-time kept exactly as the JSON files store it (seconds since 2001-01-01T00:00:00Z),
// so a decoded value re-encodes to the very same number.
struct Date {
    static constexpr double kUnixOffset = 978307200.0; // 2001-01-01 in seconds since 1970

    double secondsSinceReferenceDate = 0;

    static constexpr Date fromUnixSeconds(double seconds) { return Date{seconds - kUnixOffset}; }
    static Date now();

    constexpr double unixSeconds() const { return secondsSinceReferenceDate + kUnixOffset; }
    constexpr Date addingSeconds(double seconds) const { return Date{secondsSinceReferenceDate + seconds}; }
    constexpr double secondsSince(Date other) const {
        return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
    }

    friend constexpr bool operator==(Date a, Date b) {
        return a.secondsSinceReferenceDate == b.secondsSinceReferenceDate;
    }
    friend constexpr std::partial_ordering operator<=>(Date a, Date b) {
        return a.secondsSinceReferenceDate <=> b.secondsSinceReferenceDate;
    }
};

} // namespace quorla
