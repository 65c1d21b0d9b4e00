/*
 * Builds a QPalette for the light or dark appearance by resolving the app's adaptive colours into
 * Qt's colour roles, so stock widgets match the custom-painted ones. Several roles share one
 * source colour; for example, raised fills AlternateBase, Button, Light and Midlight.
 */
#include "Widgets/StandardPalette.hpp"

#include "Widgets/Palette.hpp"

namespace orvanel {

QPalette standardPalette(bool dark) {
    // Resolves against the requested appearance instead of the current one, so a caller can build
    // either palette at any time.
    const auto color = [dark](AdaptiveColor adaptive) { return adaptive.resolve(dark); };
    QPalette palette;
    palette.setColor(QPalette::Window, color(Palette::ink));
    palette.setColor(QPalette::WindowText, color(Palette::primaryText));
    palette.setColor(QPalette::Base, color(Palette::panel));
    palette.setColor(QPalette::AlternateBase, color(Palette::raised));
    palette.setColor(QPalette::Text, color(Palette::primaryText));
    palette.setColor(QPalette::PlaceholderText, color(Palette::muted));
    palette.setColor(QPalette::Button, color(Palette::raised));
    palette.setColor(QPalette::ButtonText, color(Palette::primaryText));
    palette.setColor(QPalette::BrightText, color(Palette::onAction));
    palette.setColor(QPalette::Highlight, color(Palette::action));
    palette.setColor(QPalette::HighlightedText, color(Palette::onAction));
    palette.setColor(QPalette::ToolTipBase, color(Palette::panel));
    palette.setColor(QPalette::ToolTipText, color(Palette::primaryText));
    palette.setColor(QPalette::Link, color(Palette::sky));
    palette.setColor(QPalette::Light, color(Palette::raised));
    palette.setColor(QPalette::Midlight, color(Palette::raised));
    palette.setColor(QPalette::Mid, color(Palette::line));
    palette.setColor(QPalette::Dark, color(Palette::line));
    palette.setColor(QPalette::Shadow, color(Palette::line));
    // setColor without a group sets a role in every group. This pass must therefore come after the
    // roles above, or those calls would overwrite the muted disabled text. Only these three text
    // roles differ when disabled.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, color(Palette::muted));
    return palette;
}

} // namespace orvanel
