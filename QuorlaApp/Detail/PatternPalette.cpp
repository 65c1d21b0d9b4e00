/*
 * Builds the 20-entry match palette once and hands out entries by list position; each entry
 * resolves to a QColor whose alpha combines its own opacity with an extra factor.
 */
#include "Detail/PatternPalette.hpp"

namespace orvanel {

QColor PaletteEntry::resolve(bool dark, double extraOpacity) const {
    QColor resolved = color.resolve(dark);
    // Alpha is the product of the two opacities, so an entry at 0.9 drawn with 0.5 gets 0.45.
    resolved.setAlphaF(static_cast<float>(opacity * extraOpacity));
    return resolved;
}

namespace PatternPalette {

const std::array<PaletteEntry, 20>& colors() {
    static const auto table = [] {
        std::array<PaletteEntry, 20> entries{};
        entries[0] = {Palette::sky, 1};
        entries[1] = {Palette::lilac, 1};
        entries[2] = {Palette::amber, 1};
        entries[3] = {Palette::rose, 1};
        entries[4] = {Palette::teal, 1};
        // Entries 5 to 19 are all slate, fading by 0.025 per step from 1 down to 0.65 at entry 19.
        for (std::size_t i = 0; i < 15; ++i) entries[5 + i] = {slate, 1 - 0.025 * static_cast<double>(i)};
        return entries;
    }();
    return table;
}

// Position 20 wraps to entry 0, 21 to entry 1, and so on.
const PaletteEntry& color(std::size_t position) { return colors()[position % colors().size()]; }

} // namespace PatternPalette
} // namespace orvanel
