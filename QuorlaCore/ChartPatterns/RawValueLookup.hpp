#pragma once

#include "Store/DataError.hpp"
#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorla {

// The case of `all` whose raw value is exactly `raw`.
template <class E, std::size_t N>
std::optional<E> caseWithRawValue(const std::array<E, N>& all, std::string_view raw) {
    for (const E value : all)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}

// Reads an enumeration written as its raw value text.
template <class E>
E decodedRawValue(const Json& json, const char* unknownMessage) {
    const auto parsed = fromRawValue<E>(json.get<std::string>());
    if (!parsed) throw DataError::invalid(unknownMessage);
    return *parsed;
}

} // namespace quorla
