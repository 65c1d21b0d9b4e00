/*
 * Maps each stance to its display text, finds a stance from that text, and uses the same text as
 * the JSON form.
 */
#include "Screening/ConfluenceStance.hpp"

namespace quorla {

std::string_view rawValue(ConfluenceStance stance) {
    switch (stance) {
    case ConfluenceStance::bullish: return "Bullish";
    case ConfluenceStance::bearish: return "Bearish";
    case ConfluenceStance::neutral: return "Neutral";
    case ConfluenceStance::mixed: return "Mixed";
    case ConfluenceStance::inactive: return "No signal";
    case ConfluenceStance::unavailable: return "Unavailable";
    }
    // Reached only for a value outside the six enumerators, such as one produced by a cast.
    return "Unavailable";
}

template <>
std::optional<ConfluenceStance> fromRawValue<ConfluenceStance>(std::string_view raw) {
    for (const auto stance : kAllConfluenceStances)
        if (rawValue(stance) == raw) return stance;
    return std::nullopt;
}

void to_json(Json& json, const ConfluenceStance& stance) { json = std::string(rawValue(stance)); }

void from_json(const Json& json, ConfluenceStance& stance) {
    const auto parsed = fromRawValue<ConfluenceStance>(json.get<std::string>());
    // An unknown text throws a JSON type error with id 302; a value that is not a string throws
    // earlier, in `get`.
    if (!parsed) throw nlohmann::json::type_error::create(302, "unknown confluence stance", &json);
    stance = *parsed;
}

} // namespace quorla
