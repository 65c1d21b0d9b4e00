#pragma once

#include "Support/Json.hpp"
#include "Support/ResourceLocator.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorla {

// "policy_key" → "policyKey"; a name without an inner underscore is left as it is.
std::string camelCaseKey(std::string_view key);

// The same object with its own member names converted by camelCaseKey (nested objects untouched).
Json withCamelCaseKeys(const Json& object);

// An integer member as a strict decoder reads it: an integral number that fits in 64 bits, or a type error.
std::int64_t integerValue(const Json& value);
std::optional<std::int64_t> optionalIntegerValue(const Json& object, const char* key);

// Reads a shipped resource through the resource locator: the first copy found is the only one read,
// and a missing, unreadable or undecodable copy gives nothing.
template <class T, class Decode>
std::optional<T> decodeResource(std::string_view fileName, Decode decode) {
    const auto file = ResourceLocator::find(fileName);
    if (!file) return std::nullopt;
    const auto json = ResourceLocator::readJson(*file);
    if (!json) return std::nullopt;
    try {
        return std::optional<T>(decode(*json));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

template <class T>
std::optional<T> decodeResource(std::string_view fileName) {
    return decodeResource<T>(fileName, [](const Json& json) { return json.get<T>(); });
}

} // namespace quorla
