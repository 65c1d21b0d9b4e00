#pragma once

#include <string_view>
#include <vector>

namespace quorla::test {

// One decoder of outside input driven by arbitrary bytes. A decoder may refuse its input with the
// errors it documents (DataError, a JSON error); anything else escapes and counts as a finding.
struct FuzzTarget {
    std::string_view name;
    void (*run)(std::string_view input);
};

const std::vector<FuzzTarget>& fuzzTargets();

} // namespace quorla::test
