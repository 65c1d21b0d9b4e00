#pragma once

#include <QFont>

namespace orvanel {

// The system font at a pixel size (one point of the layout is one device-independent pixel).
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal, double letterSpacing = 0);

} // namespace orvanel
