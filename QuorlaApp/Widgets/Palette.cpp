/*
 * Resolves two-valued palette colours to a `QColor` for the appearance in effect. The user's
 * choice and the desktop preference live in atomics shared by all threads. A thread-local
 * override, set through `ScopedOverride`, wins on its own thread. `isDark` checks the override,
 * then the choice, then the desktop.
 */
#include "Widgets/Palette.hpp"

#include <atomic>

namespace orvanel {
namespace {

std::atomic<AppAppearance> currentChoice{AppAppearance::system};
std::atomic<bool> systemDark{false};
thread_local std::optional<bool> overrideDark;

} // namespace

QColor colorFromRgb(std::uint32_t rgb) {
    // Reads the value as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99, each scaled
    // to 0–1, and the result is always opaque.
    return QColor::fromRgbF(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f);
}

QColor AdaptiveColor::resolve(bool darkAppearance) const { return colorFromRgb(darkAppearance ? dark : light); }

QColor AdaptiveColor::resolve() const { return resolve(AppearanceState::isDark()); }

QColor AdaptiveColor::resolve(double opacity) const {
    QColor color = resolve();
    // The opacity replaces the alpha, so 0.5 gives a half-transparent colour.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

void AppearanceState::setChoice(AppAppearance choice) { currentChoice = choice; }
AppAppearance AppearanceState::choice() { return currentChoice; }
void AppearanceState::setSystemPrefersDark(bool dark) { systemDark = dark; }

std::optional<ColorScheme> colorScheme(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light: return ColorScheme::light;
    case AppAppearance::dark: return ColorScheme::dark;
    case AppAppearance::system: return std::nullopt;
    }
    // Reached only for a value outside the enum's named cases.
    return std::nullopt;
}

bool AppearanceState::isDark() {
    if (overrideDark) return *overrideDark;
    const auto scheme = colorScheme(currentChoice.load());
    return scheme ? *scheme == ColorScheme::dark : systemDark.load();
}

// Saves the earlier override, so nested scopes restore each other in reverse order.
AppearanceState::ScopedOverride::ScopedOverride(bool dark) : previous_(overrideDark) { overrideDark = dark; }
AppearanceState::ScopedOverride::~ScopedOverride() { overrideDark = previous_; }

} // namespace orvanel
