/*
 * Reads single object members strictly: each accessor looks up the key with at(), so a missing key
 * throws, checks the exact JSON type, and throws a Json type_error (302) naming the key on a
 * mismatch.
 */
#include "Acquisition/StrictJson.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla::StrictJson {

namespace {

[[noreturn]] void mismatch(const Json& value, const char* key, const char* expected) {
    throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be " + expected, &value);
}

} // namespace

// Whole-number and range checking for int is left to wholeNumberIn<int>.
int integer(const Json& object, const char* key) { return wholeNumberIn<int>(object.at(key), key); }

bool boolean(const Json& object, const char* key) {
    const auto& value = object.at(key);
    if (!value.is_boolean()) mismatch(value, key, "a Boolean");
    return value.get<bool>();
}

std::string text(const Json& object, const char* key) {
    const auto& value = object.at(key);
    if (!value.is_string()) mismatch(value, key, "a string");
    return value.get<std::string>();
}

} // namespace quorla::StrictJson
