/*
 * Maps each agreement direction to its stored text and back. Text that matches no direction gives
 * none.
 */
#include "Forecasting/AgreementDirection.hpp"

namespace quorla {

std::string_view rawValue(AgreementDirection direction) {
    return direction == AgreementDirection::bullish ? "Bullish" : "Bearish";
}

template <>
std::optional<AgreementDirection> fromRawValue<AgreementDirection>(std::string_view raw) {
    for (const auto direction : kAllAgreementDirections)
        if (rawValue(direction) == raw) return direction;
    return std::nullopt;
}

} // namespace quorla
