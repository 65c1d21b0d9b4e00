#pragma once

#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

// The direction asked of agreement rates and signal probabilities.
enum class AgreementDirection { bullish, bearish };

inline constexpr std::array kAllAgreementDirections{AgreementDirection::bullish, AgreementDirection::bearish};

std::string_view rawValue(AgreementDirection direction);
inline std::string_view label(AgreementDirection direction) { return rawValue(direction); }

template <>
std::optional<AgreementDirection> fromRawValue<AgreementDirection>(std::string_view raw);

} // namespace quorla
