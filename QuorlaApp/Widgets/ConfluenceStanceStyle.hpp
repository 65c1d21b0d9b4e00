#pragma once

#include "Widgets/Palette.hpp"

#include "Screening/ConfluenceStance.hpp"

#include <QString>

namespace orvanel {

// "Bullish" mint, "Bearish" down, "Neutral" sky, "Mixed" orange, "No signal" and "Unavailable" muted.
QString confluenceStanceWord(quorla::ConfluenceStance stance);
AdaptiveColor confluenceStanceColor(quorla::ConfluenceStance stance);

} // namespace orvanel
