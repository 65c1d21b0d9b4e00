#pragma once

#include "Support/Date.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace quorla {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Date-times travel as JSON numbers of seconds since 2001-01-01T00:00:00Z.
inline void to_json(Json& json, const Date& date) { json = date.secondsSinceReferenceDate; }
inline void from_json(const Json& json, Date& date) {
    if (!json.is_number()) throw nlohmann::json::type_error::create(302, "date must be a number", &json);
    date.secondsSinceReferenceDate = json.get<double>();
}

// Writes an optional member only when it holds a value.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// Reads a member that may be missing or null.
template <class T>
std::optional<T> getOptional(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // get_to, unlike get<T>(), does not first ask whether T is default-constructible, which clang
    // cannot answer for a struct nested in a class when the trait was first needed inside that class.
    T value{};
    it->get_to(value);
    return value;
}

// Reads an object of T values keyed by name, through get_to for the reason above.
template <class T>
std::map<std::string, T> getMap(const Json& json) {
    if (!json.is_object())
        throw Json::type_error::create(302, std::string("type must be object, but is ") + json.type_name(), &json);
    std::map<std::string, T> result;
    for (const auto& [name, value] : json.items()) value.get_to(result[name]);
    return result;
}

} // namespace quorla
