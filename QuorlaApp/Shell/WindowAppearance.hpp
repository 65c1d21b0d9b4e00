#pragma once

#include <QPalette>

namespace orvanel {

// The standard widgets' colours (fields, dialogs, menus, scroll bars) from the palette of one appearance.
QPalette standardPalette(bool dark);

// Makes the appearance in effect now (AppearanceState) visible: the standard widgets' colours and a
// repaint of every widget, whose palette colours resolve again as they paint.
void applyAppearance();

} // namespace orvanel
