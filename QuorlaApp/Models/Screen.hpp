#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanel {

// The eight screens; the raw value is the title the sidebar, header and --screen use.
enum class Screen { onchain, confluence, pattern, chartPatterns, volatility, strength, library, methodology };

inline constexpr std::array kAllScreens{Screen::onchain,    Screen::confluence, Screen::pattern, Screen::chartPatterns,
                                        Screen::volatility, Screen::strength,   Screen::library, Screen::methodology};

std::string_view rawValue(Screen screen);
// Whole-text, case-sensitive match of a title.
std::optional<Screen> screenFromRawValue(std::string_view raw);

} // namespace orvanel
