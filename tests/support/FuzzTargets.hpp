#pragma once

#include "Acquisition/ZervNetworkError.hpp"
#include "Store/DataError.hpp"
#include "Support/Json.hpp"

#include <string_view>
#include <vector>

namespace quorla::test {

// One decoder of outside input driven by arbitrary bytes. A decoder may refuse its input with the
// errors it documents (DataError, a JSON error, the backend client's invalid-response error); anything
// else escapes and counts as a finding.
struct FuzzTarget {
    std::string_view name;
    void (*run)(std::string_view input);
};

// The core's decoders.
const std::vector<FuzzTarget>& fuzzTargets();

template <class Decode>
void refusedOrDecoded(Decode&& decode) {
    try {
        decode();
    } catch (const DataError&) {
    } catch (const Json::exception&) {
    } catch (const ZervNetworkError&) {
    }
}

} // namespace quorla::test
