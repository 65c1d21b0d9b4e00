/*
 * Declares the three formation statuses with their full case list, text form, lookup from text and
 * JSON conversion.
 */
#pragma once

#include "Support/Json.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

// Where a formation stands: no decisive close yet, broken out, or broken the wrong way.
enum class TechnicalPatternStatus { forming, confirmed, failed };

// All cases in declaration order; the text lookup in the implementation searches this list.
inline constexpr std::array kAllTechnicalPatternStatuses{TechnicalPatternStatus::forming,
                                                         TechnicalPatternStatus::confirmed,
                                                         TechnicalPatternStatus::failed};

std::string_view rawValue(TechnicalPatternStatus status);
// The label is the stored text itself, so screens and files use the same words.
inline std::string_view label(TechnicalPatternStatus status) { return rawValue(status); }

template <>
std::optional<TechnicalPatternStatus> fromRawValue<TechnicalPatternStatus>(std::string_view raw);

void to_json(Json& json, const TechnicalPatternStatus& status);
void from_json(const Json& json, TechnicalPatternStatus& status);

} // namespace quorla
