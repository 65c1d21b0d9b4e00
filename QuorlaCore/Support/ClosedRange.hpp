#pragma once

namespace quorla {

// A closed interval lower…upper of doubles.
struct ClosedRange {
    double lower = 0;
    double upper = 0;

    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

} // namespace quorla
