#pragma once

#include <QPalette>

namespace orvanel {

// The standard widgets' colours (fields, dialogs, menus, scroll bars) from the palette of one appearance.
QPalette standardPalette(bool dark);

} // namespace orvanel
