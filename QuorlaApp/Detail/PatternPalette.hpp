#pragma once

#include "Widgets/Palette.hpp"

#include <QColor>

#include <array>
#include <cstddef>

namespace orvanel {

// One colour of the match palette: an adaptive colour and the opacity it is used at.
struct PaletteEntry {
    AdaptiveColor color;
    double opacity = 1;

    QColor resolve(bool dark, double extraOpacity = 1) const;
};

// A match keeps the colour of its position in the ranked match list everywhere it is shown.
namespace PatternPalette {

inline constexpr AdaptiveColor slate{0x5A7086, 0xA6B9CA};

const std::array<PaletteEntry, 20>& colors();
// Positions past the palette wrap around, so an oversized list still gets a colour per match.
const PaletteEntry& color(std::size_t position);

} // namespace PatternPalette
} // namespace orvanel
