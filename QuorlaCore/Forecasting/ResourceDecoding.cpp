/*
 * Turns the member names of decoded JSON objects from underscore form into camelCase, and gives
 * integer readers to the resource decoders. camelCaseKey keeps any outer underscores, splits the
 * rest on inner underscores and joins the words in camelCase. withCamelCaseKeys applies it to one
 * object's own names, so a from_json can look up one camelCase spelling for every member.
 */
#include "Forecasting/ResourceDecoding.hpp"

#include "Store/JsonInteger.hpp"

namespace quorla {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

[[noreturn]] void throwType(const Json& value, const char* message) {
    throw nlohmann::json::type_error::create(302, message, &value);
}

} // namespace

std::string camelCaseKey(std::string_view key) {
    // Leading and trailing underscores are kept, as the decoders that wrote these files expect.
    const auto first = key.find_first_not_of('_');
    // A key that is empty or made only of underscores has no body, so it is returned unchanged.
    if (first == std::string_view::npos) return std::string(key);
    const auto last = key.find_last_not_of('_');
    const auto body = key.substr(first, last - first + 1);
    // Without an inner underscore nothing is lowercased either: "policyKey" and "Max" keep their
    // capitals.
    if (body.find('_') == std::string_view::npos) return std::string(key);

    std::string result(key.substr(0, first));
    bool firstWord = true;
    std::size_t position = 0;
    // The `<=` lets the word after the last inner underscore run, where find gives npos. For
    // example, "__max_gap_" has the body "max_gap", whose words are "max" and "Gap", giving
    // "__maxGap_".
    while (position <= body.size()) {
        const auto end = std::min(body.find('_', position), body.size());
        const auto word = body.substr(position, end - position);
        for (std::size_t i = 0; i < word.size(); ++i)
            result += (!firstWord && i == 0) ? upper(word[i]) : lower(word[i]);
        // A doubled underscore makes an empty word that does not count as the first one, so "a__b"
        // gives "aB".
        if (!word.empty()) firstWord = false;
        position = end + 1;
    }
    result += key.substr(last + 1);
    return result;
}

Json withCamelCaseKeys(const Json& object) {
    // A non-object throws a json type_error, which decodeResource catches and turns into no
    // result.
    if (!object.is_object()) throwType(object, "type must be object");
    Json converted = Json::object();
    for (const auto& [key, value] : object.items()) converted[camelCaseKey(key)] = value;
    return converted;
}

std::int64_t integerValue(const Json& value) { return wholeNumber(value, "integer"); }

std::optional<std::int64_t> optionalIntegerValue(const Json& object, const char* key) { return optionalInteger(object, key); }

} // namespace quorla
