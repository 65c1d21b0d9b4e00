#pragma once

#include "ChartPatterns/TechnicalDirection.hpp"
#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

// The formation kinds; the raw value is the display name that exports store and the command line accepts.
enum class TechnicalPatternKind {
    headShoulders,
    inverseHeadShoulders,
    doubleTop,
    doubleBottom,
    ascendingTriangle,
    descendingTriangle,
    symmetricalTriangle,
    gartley,
    orvanelVolatilityFunnel,
    risingWedge,
    fallingWedge,
    bullFlag,
    bearFlag,
    ascendingChannel,
    descendingChannel,
};

inline constexpr std::array kAllTechnicalPatternKinds{
    TechnicalPatternKind::headShoulders,       TechnicalPatternKind::inverseHeadShoulders,
    TechnicalPatternKind::doubleTop,           TechnicalPatternKind::doubleBottom,
    TechnicalPatternKind::ascendingTriangle,   TechnicalPatternKind::descendingTriangle,
    TechnicalPatternKind::symmetricalTriangle, TechnicalPatternKind::gartley,
    TechnicalPatternKind::orvanelVolatilityFunnel, TechnicalPatternKind::risingWedge,
    TechnicalPatternKind::fallingWedge,        TechnicalPatternKind::bullFlag,
    TechnicalPatternKind::bearFlag,            TechnicalPatternKind::ascendingChannel,
    TechnicalPatternKind::descendingChannel,
};

std::string_view rawValue(TechnicalPatternKind kind);
inline std::string_view label(TechnicalPatternKind kind) { return rawValue(kind); }

// Exactly the fifteen display names; the former name "Symmetrical triangle" is accepted only when decoding JSON.
template <>
std::optional<TechnicalPatternKind> fromRawValue<TechnicalPatternKind>(std::string_view raw);

// The direction a formation of the kind is expected to break.
TechnicalDirection bias(TechnicalPatternKind kind);
// The paragraph shown in the formation detail.
std::string_view explanation(TechnicalPatternKind kind);

void to_json(Json& json, const TechnicalPatternKind& kind);
// Fails with DataError "Unknown chart pattern" for any other text.
void from_json(const Json& json, TechnicalPatternKind& kind);

} // namespace quorla
