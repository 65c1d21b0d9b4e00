#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorla {

// A property-list value as launchd reads it: text, integer, Boolean, array or dictionary.
struct PropertyList {
    using Array = std::vector<PropertyList>;
    // Written with its keys in sorted order, as the platform's own serialiser does.
    using Dictionary = std::vector<std::pair<std::string, PropertyList>>;

    std::variant<std::string, std::int64_t, bool, Array, Dictionary> value;

    PropertyList(std::string text) : value(std::move(text)) {}
    PropertyList(const char* text) : value(std::string(text)) {}
    PropertyList(std::int64_t number) : value(number) {}
    PropertyList(int number) : value(std::int64_t{number}) {}
    PropertyList(bool flag) : value(flag) {}
    PropertyList(Array array) : value(std::move(array)) {}
    PropertyList(Dictionary dictionary) : value(std::move(dictionary)) {}

    // The value at `key` of a dictionary; nullptr when absent or not a dictionary.
    const PropertyList* find(const std::string& key) const;

    // The XML property-list document, version 1.0, tab-indented.
    std::string xml() const;

    friend bool operator==(const PropertyList&, const PropertyList&) = default;
};

} // namespace quorla
