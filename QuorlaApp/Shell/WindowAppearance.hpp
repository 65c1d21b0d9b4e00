#pragma once

#include "Widgets/StandardPalette.hpp"

namespace orvanel {

// Makes the appearance in effect now (AppearanceState) visible: the standard widgets' colours and a
// repaint of every widget, whose palette colours resolve again as they paint.
void applyAppearance();

} // namespace orvanel
