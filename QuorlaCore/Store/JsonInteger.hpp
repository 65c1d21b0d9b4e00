#pragma once

#include "Support/Json.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quorla {

// A whole number. Unlike get<int64_t>(), a fraction (1.5) or an out-of-range number is refused
// instead of being silently truncated, wrapped or converted with undefined behaviour (1e300).
// `what` names the value in the error.
inline std::int64_t wholeNumber(const Json& value, std::string_view what) {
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
        throw Json::type_error::create(302, std::string(what) + " must be a number", &value);
    }
    throw Json::out_of_range::create(406, std::string(what) + " is not a whole 64-bit number", &value);
}

// A whole number that must fit in Integer (int, say).
template <class Integer>
Integer wholeNumberIn(const Json& value, std::string_view what) {
    const auto number = wholeNumber(value, what);
    if (number < std::numeric_limits<Integer>::min() || number > std::numeric_limits<Integer>::max())
        throw Json::out_of_range::create(406, std::string(what) + " is out of range", &value);
    return static_cast<Integer>(number);
}

// A required whole-number member.
inline std::int64_t requiredInteger(const Json& object, const char* key) { return wholeNumber(object.at(key), key); }

// A whole-number member that may be missing or null.
inline std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return wholeNumber(*it, key);
}

// A whole-number member that counts something, so is never negative; it may be missing or null.
inline std::optional<std::int64_t> optionalCount(const Json& object, const char* key) {
    const auto number = optionalInteger(object, key);
    if (number && *number < 0)
        throw Json::out_of_range::create(406, std::string(key) + " must not be negative", &object.at(key));
    return number;
}

} // namespace quorla
