#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanel {

// The window appearance, stored as its raw value under the user default "appearance".
enum class AppAppearance { system, light, dark };

inline constexpr std::array kAllAppearances{AppAppearance::system, AppAppearance::light, AppAppearance::dark};

std::string_view rawValue(AppAppearance appearance);
std::optional<AppAppearance> appearanceFromRawValue(std::string_view raw);
// What the user default holds at start-up: missing or unknown text means system.
AppAppearance appearanceFromStoredValue(std::optional<std::string_view> stored);

} // namespace orvanel
