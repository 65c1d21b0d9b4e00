/*
 * Maps directions to and from their raw text and to a numeric sign. JSON holds the raw text, and
 * reading text that matches no case throws a DataError through decodedRawValue.
 */
#include "ChartPatterns/TechnicalDirection.hpp"

#include "ChartPatterns/RawValueLookup.hpp"

#include <string>

namespace quorla {

std::string_view rawValue(TechnicalDirection direction) {
    switch (direction) {
    case TechnicalDirection::bullish: return "Bullish";
    case TechnicalDirection::bearish: return "Bearish";
    case TechnicalDirection::undecided: return "Undecided";
    }
    // Reached only for a value outside the listed cases; gives an empty view.
    return {};
}

template <>
std::optional<TechnicalDirection> fromRawValue<TechnicalDirection>(std::string_view raw) {
    // Compares the text against each listed direction's raw value in turn.
    return caseWithRawValue(kAllTechnicalDirections, raw);
}

// Bullish gives +1, bearish −1 and undecided 0, so the result can be used to scale a move by
// direction.
double sign(TechnicalDirection direction) {
    switch (direction) {
    case TechnicalDirection::bullish: return 1;
    case TechnicalDirection::bearish: return -1;
    case TechnicalDirection::undecided: return 0;
    }
    return 0;
}

void to_json(Json& json, const TechnicalDirection& direction) { json = std::string(rawValue(direction)); }

void from_json(const Json& json, TechnicalDirection& direction) {
    direction = decodedRawValue<TechnicalDirection>(json, "Unknown direction");
}

} // namespace quorla
