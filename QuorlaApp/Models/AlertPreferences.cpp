/*
 * Checks the user's alert preferences and converts them to and from JSON. isValid tests the ranges
 * and lists against the type's fixed arrays of allowed directions and categories. from_json reads
 * each key into a fresh value through the strict helpers and assigns it to the target only at the
 * end, so a throw leaves the target as it was. to_json writes the same five keys back. Decoding
 * never calls isValid, so callers must check validity themselves.
 */
#include "Models/AlertPreferences.hpp"

#include "Acquisition/StrictJson.hpp"

#include <algorithm>

namespace orvanel {

namespace {

template <std::size_t N>
bool isOneOf(const std::string& value, const std::array<const char*, N>& allowed) {
    // This compares each const char* entry by content through std::string's operator==, so a
    // different case such as "stocks" is not found.
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

} // namespace

bool AlertPreferences::isValid() const {
    if (minQuality < 50 || minQuality > 100) return false;
    if (dailyLimit < 1 || dailyLimit > 20) return false;
    if (!isOneOf(direction, directions)) return false;
    if (categories.empty()) return false;
    for (auto category = categories.begin(); category != categories.end(); ++category)
        if (std::find(std::next(category), categories.end(), *category) != categories.end()) return false;
    return std::all_of(categories.begin(), categories.end(),
                       [](const std::string& category) { return isOneOf(category, supportedCategories); });
}

void from_json(const quorla::Json& json, AlertPreferences& preferences) {
    namespace Strict = quorla::StrictJson;
    AlertPreferences decoded;
    decoded.minQuality = Strict::integer(json, "minQuality");
    decoded.dailyLimit = Strict::integer(json, "dailyLimit");
    const auto early = json.find("earlyAlerts");
    // An explicit false is kept. Only a missing key or a null value reads true, and any other
    // value is handed to Strict::boolean.
    decoded.earlyAlerts = early == json.end() || early->is_null() ? true : Strict::boolean(json, "earlyAlerts");
    decoded.direction = Strict::text(json, "direction");
    const auto& categories = json.at("categories");
    if (!categories.is_array())
        throw quorla::Json::type_error::create(302, "\"categories\" must be an array", &categories);
    // decoded starts with the default {"Stocks", "Crypto"}, so it must be emptied before the
    // array's items are appended. An empty array leaves an empty list, which only isValid rejects.
    decoded.categories.clear();
    for (const auto& category : categories) {
        if (!category.is_string())
            throw quorla::Json::type_error::create(302, "\"categories\" must hold strings", &category);
        decoded.categories.push_back(category.get<std::string>());
    }
    preferences = std::move(decoded);
}

void to_json(quorla::Json& json, const AlertPreferences& preferences) {
    json = {{"minQuality", preferences.minQuality},
            {"dailyLimit", preferences.dailyLimit},
            {"earlyAlerts", preferences.earlyAlerts},
            {"direction", preferences.direction},
            {"categories", preferences.categories}};
}

} // namespace orvanel
