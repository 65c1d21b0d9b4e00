#pragma once

#include "Widgets/Palette.hpp"

namespace orvanel::SystemColors {
// The desktop's standard named colours, in their light and dark variants.
inline constexpr AdaptiveColor orange{0xFF9500, 0xFF9F0A};
inline constexpr AdaptiveColor gray{0x8E8E93, 0x8E8E93};
inline constexpr AdaptiveColor purple{0xAF52DE, 0xBF5AF2};
inline constexpr AdaptiveColor brown{0xA2845E, 0xAC8E68};
inline constexpr AdaptiveColor indigo{0x5856D6, 0x5E5CE6};
inline constexpr AdaptiveColor blue{0x007AFF, 0x0A84FF};
inline constexpr AdaptiveColor red{0xFF3B30, 0xFF453A};
inline constexpr AdaptiveColor green{0x34C759, 0x30D158};
inline constexpr AdaptiveColor pink{0xFF2D55, 0xFF375F};
} // namespace orvanel::SystemColors
