/*
 * Maps screens and appearances to their raw titles and back. Parsing walks the full list and
 * compares each raw value, so a title with different case or spacing gives nullopt.
 */
#include "Models/AppAppearance.hpp"
#include "Models/Screen.hpp"

namespace orvanel {

std::string_view rawValue(Screen screen) {
    switch (screen) {
    case Screen::onchain: return "Onchain Coins";
    case Screen::confluence: return "Signal Confluence";
    case Screen::pattern: return "Pattern Match";
    case Screen::chartPatterns: return "Chart Patterns";
    case Screen::volatility: return "Vol Pinch";
    case Screen::strength: return "Relative Strength";
    case Screen::library: return "Data Library";
    case Screen::methodology: return "Methodology";
    }
    // Reached only by a value outside the named enumerators, which then reads as the Pattern Match
    // title.
    return "Pattern Match";
}

std::optional<Screen> screenFromRawValue(std::string_view raw) {
    for (const auto screen : kAllScreens)
        if (rawValue(screen) == raw) return screen;
    return std::nullopt;
}

// The appearance titles are lowercase, and the comparison is exact, so "Dark" does not match.
std::string_view rawValue(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system: return "system";
    case AppAppearance::light: return "light";
    case AppAppearance::dark: return "dark";
    }
    return "system";
}

std::optional<AppAppearance> appearanceFromRawValue(std::string_view raw) {
    for (const auto appearance : kAllAppearances)
        if (rawValue(appearance) == raw) return appearance;
    return std::nullopt;
}

// A missing stored value and an unrecognised one both end as system.
AppAppearance appearanceFromStoredValue(std::optional<std::string_view> stored) {
    return appearanceFromRawValue(stored.value_or("system")).value_or(AppAppearance::system);
}

} // namespace orvanel
