#pragma once

#include "Support/RawValue.hpp"

#include <array>
#include <string_view>

namespace quorla {

// Which assets may supply analogs; the raw value is the text shown.
enum class MatchScope { allAssets, sameCategory };

inline constexpr std::array kAllMatchScopes{MatchScope::allAssets, MatchScope::sameCategory};

std::string_view rawValue(MatchScope scope);
inline std::string_view label(MatchScope scope) { return rawValue(scope); }

template <>
std::optional<MatchScope> fromRawValue<MatchScope>(std::string_view raw);

} // namespace quorla
