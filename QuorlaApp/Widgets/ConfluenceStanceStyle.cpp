/*
 * Maps each confluence stance to the word and the palette colour that the screen shows for it.
 */
#include "Widgets/ConfluenceStanceStyle.hpp"

#include "Widgets/SystemColors.hpp"

namespace orvanel {

QString confluenceStanceWord(quorla::ConfluenceStance stance) {
    switch (stance) {
    case quorla::ConfluenceStance::bullish: return QStringLiteral("Bullish");
    case quorla::ConfluenceStance::bearish: return QStringLiteral("Bearish");
    case quorla::ConfluenceStance::neutral: return QStringLiteral("Neutral");
    case quorla::ConfluenceStance::mixed: return QStringLiteral("Mixed");
    case quorla::ConfluenceStance::inactive: return QStringLiteral("No signal");
    case quorla::ConfluenceStance::unavailable: return QStringLiteral("Unavailable");
    }
    // This is reached only for a value outside the enumerators, and gives an empty string.
    return {};
}

AdaptiveColor confluenceStanceColor(quorla::ConfluenceStance stance) {
    switch (stance) {
    case quorla::ConfluenceStance::bullish: return Palette::mint;
    case quorla::ConfluenceStance::bearish: return Palette::down;
    case quorla::ConfluenceStance::neutral: return Palette::sky;
    case quorla::ConfluenceStance::mixed: return SystemColors::orange;
    // Inactive and unavailable, and any other value, fall to muted.
    default: return Palette::muted;
    }
}

} // namespace orvanel
