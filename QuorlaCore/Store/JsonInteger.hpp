#pragma once

#include "Support/Json.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorla {

// A required whole-number member. Unlike get<int64_t>(), a fraction (1.5) or an out-of-range
// number is refused instead of being silently truncated or wrapped.
inline std::int64_t requiredInteger(const Json& object, const char* key) {
    const Json& value = object.at(key);
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63)
            return static_cast<std::int64_t>(number);
    } else {
        throw Json::type_error::create(302, std::string(key) + " must be a number", &value);
    }
    throw Json::out_of_range::create(406, std::string(key) + " is not a whole 64-bit number", &value);
}

} // namespace quorla
