#pragma once

#include "Models/AppAppearance.hpp"

#include <QColor>

#include <cstdint>
#include <optional>

namespace orvanel {

// A colour with one sRGB value per appearance, resolved when it is drawn.
struct AdaptiveColor {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;

    static constexpr AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark) { return {light, dark}; }
    QColor resolve(bool darkAppearance) const;
    // Under the appearance in effect now.
    QColor resolve() const;
    QColor resolve(double opacity) const;
};

QColor colorFromRgb(std::uint32_t rgb);

namespace Palette {
inline constexpr AdaptiveColor ink{0xFFFFFF, 0x191B1F};
inline constexpr AdaptiveColor panel{0xF5F6F7, 0x22252A};
inline constexpr AdaptiveColor sidebar{0xF8F9FA, 0x141619};
inline constexpr AdaptiveColor raised{0xECEEF1, 0x30343B};
inline constexpr AdaptiveColor line{0xE2E5E9, 0x33373E};
inline constexpr AdaptiveColor primaryText{0x222428, 0xF1F3F5};
inline constexpr AdaptiveColor muted{0x646B75, 0xA5ADB8};
inline constexpr AdaptiveColor action = primaryText;
inline constexpr AdaptiveColor onAction = ink;
inline constexpr AdaptiveColor selection{0xE9ECF0, 0x2B3038};
inline constexpr AdaptiveColor mint{0x157A52, 0x6DCEA2};
inline constexpr AdaptiveColor down{0xBD3F4B, 0xF28C95};
inline constexpr AdaptiveColor sky{0x356BB5, 0x8AAFE8};
inline constexpr AdaptiveColor lilac{0x805FB4, 0xBAA1E0};
inline constexpr AdaptiveColor amber{0x926319, 0xDFC080};
inline constexpr AdaptiveColor rose{0xAB4F80, 0xDB99BD};
inline constexpr AdaptiveColor teal{0x237D83, 0x80C9CE};
} // namespace Palette

enum class ColorScheme { light, dark };
// The colour scheme an appearance asks for; system asks for none and follows the desktop.
std::optional<ColorScheme> colorScheme(AppAppearance appearance);

// Which appearance the palette resolves to: the user's choice, else the desktop's colour scheme.
class AppearanceState {
public:
    static void setChoice(AppAppearance choice);
    static AppAppearance choice();
    // The desktop's preference, used while the choice is "system".
    static void setSystemPrefersDark(bool dark);
    static bool isDark();

    // Forces one appearance on this thread for one render (the share card, previews, tests).
    class ScopedOverride {
    public:
        explicit ScopedOverride(bool dark);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::optional<bool> previous_;
    };
};

} // namespace orvanel
