/*
 * Gives each formation status its display text, and converts statuses from text and to and from
 * JSON through that text.
 */
#include "ChartPatterns/TechnicalPatternStatus.hpp"

#include "ChartPatterns/RawValueLookup.hpp"

#include <string>

namespace quorla {

std::string_view rawValue(TechnicalPatternStatus status) {
    switch (status) {
    case TechnicalPatternStatus::forming: return "Forming";
    case TechnicalPatternStatus::confirmed: return "Confirmed";
    case TechnicalPatternStatus::failed: return "Failed";
    }
    // Reached only for a value outside the three cases, and then returns empty text.
    return {};
}

template <>
std::optional<TechnicalPatternStatus> fromRawValue<TechnicalPatternStatus>(std::string_view raw) {
    return caseWithRawValue(kAllTechnicalPatternStatuses, raw);
}

void to_json(Json& json, const TechnicalPatternStatus& status) { json = std::string(rawValue(status)); }

void from_json(const Json& json, TechnicalPatternStatus& status) {
    // Unrecognized text fails, with "Unknown status" passed as the message.
    status = decodedRawValue<TechnicalPatternStatus>(json, "Unknown status");
}

} // namespace quorla
